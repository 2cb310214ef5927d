#include "inflate/inflate.h"

namespace quillmar {

// Placeholder until the decoder lands: every stream fails.
bool InflateRaw(const std::uint8_t*, std::uint64_t, std::uint8_t*, std::uint64_t, std::uint64_t*) {
  return false;
}

}  // namespace quillmar
