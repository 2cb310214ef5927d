// Writes a ustar archive held in memory into the runtime directory.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// Walks the archive buffer[0 .. length), creating its directories and regular files under
// `runtimeDirectory` and raising *progress toward 95 (never lowering it). True when the walk
// ended normally; false on the first entry that could not be written.
bool ExtractTar(const std::uint8_t* buffer, std::uint64_t length, const WideString& runtimeDirectory,
                std::atomic<std::int32_t>* progress);

}  // namespace quillmar
