/*
 * Turns an archive offset into a progress value and publishes it atomically.
 */
#include "archive/tar_progress.h"

namespace quillmar {

std::int32_t ProgressAfterEntry(std::uint64_t next, std::uint64_t length) {
  std::uint64_t passed = next < length ? next : length;
  // With next 1536 and length 2048 the share is 67 (67.5 rounded down), giving 72.
  std::uint64_t share = (static_cast<std::uint64_t>(kExtractProgressSpan) * passed) / length;
  return kExtractProgressStart + static_cast<std::int32_t>(share);
}

void RaiseProgress(std::atomic<std::int32_t>* progress, std::int32_t value) {
  std::int32_t current = progress->load();
  if (value > current) progress->compare_exchange_strong(current, value);
}

}  // namespace quillmar
