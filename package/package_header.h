// The package's 16-byte header (package_format.h), read.
#pragma once

#include <cstdint>

#include "package/package_format.h"

namespace quillmar {

struct PackageHeader {
  std::uint32_t magic;             // kPackageMagic
  std::uint32_t compressedLength;  // bytes of the zlib stream at offset 16, framing included
  std::uint32_t rawLength;         // exact length of the decoded tar archive
  std::uint32_t reserved;          // never read
};

// The header test: data present, at least 16 bytes, and the magic first. Fills `header` from
// the little-endian fields when it passes.
bool ReadPackageHeader(const std::uint8_t* data, std::uint32_t size, PackageHeader* header);

}  // namespace quillmar
