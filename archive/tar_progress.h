// How the extractor raises the shared progress value as it passes the archive's entries.
#pragma once

#include <atomic>
#include <cstdint>

namespace quillmar {

constexpr std::int32_t kExtractProgressStart = 5;  // the value when extraction begins
constexpr std::int32_t kExtractProgressSpan = 90;  // the share of the bar that extraction fills

// The value after an entry whose successor header lies at `next`, in an archive of `length`
// bytes (at least one block): 5 + floor(90 * next / length), computed in 64 bits. `next` counts
// at most `length`, so that an archive whose last entry is cut short in its padding still
// ends at 95.
std::int32_t ProgressAfterEntry(std::uint64_t next, std::uint64_t length);

// Replaces *progress by `value` with one compare-and-exchange when `value` is greater than what
// was loaded just before; never lowers it and does not retry.
void RaiseProgress(std::atomic<std::int32_t>* progress, std::int32_t value);

}  // namespace quillmar
