#include "archive/tar_extractor.h"

namespace quillmar {

// Placeholder until the extractor lands: every archive fails.
bool ExtractTar(const std::uint8_t*, std::uint64_t, const WideString&, std::atomic<std::int32_t>*) {
  return false;
}

}  // namespace quillmar
