/*
 * Feeds a buffer to the caller's write function in bounded pieces, advancing by what each call
 * reports written.
 */
#include "archive/chunked_write.h"

namespace quillmar {

std::uint32_t NextWriteRequest(std::uint64_t remaining) {
  // The narrowing loses nothing: remaining is below 0x100000 here.
  return remaining < kWriteChunkSize ? static_cast<std::uint32_t>(remaining) : kWriteChunkSize;
}

bool WriteInChunks(const std::uint8_t* data, std::uint64_t size, const WriteCall& write) {
  std::uint64_t remaining = size;
  // Size 0 succeeds without any call.
  while (remaining > 0) {
    std::uint32_t request = NextWriteRequest(remaining);
    std::uint32_t written = 0;
    if (!write.write(write.context, data + (size - remaining), request, &written)) return false;
    if (written == 0 || written > request) return false;
    remaining -= written;
  }
  return true;
}

}  // namespace quillmar
