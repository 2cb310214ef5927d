// The package: a 16-byte header followed by a zlib stream of a tar archive.
#pragma once

#include <cstdint>

namespace quillmar {

constexpr int kPackageResourceId = 101;
constexpr std::uint32_t kPackageMagic = 0x4B424D51;  // "QMBK" read as a little-endian word
constexpr std::uint32_t kPackageHeaderSize = 16;
constexpr std::uint32_t kZlibFramingSize = 6;  // 2 header bytes before the DEFLATE data, 4 trailer bytes after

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
