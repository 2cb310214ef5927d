// The package's headers (package_format.h), read: the 16-byte header of the zlib form and the
// versioned header of the second form.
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

// The versioned header of the second form.
struct Package2Header {
  std::uint16_t version = 0;     // kPackageFormatVersion for a package this bootstrap reads
  std::uint16_t codec = 0;       // kPackageCodecLzma2
  std::uint64_t rawLength = 0;   // exact length of the decoded tar archive
  std::uint64_t dataLength = 0;  // bytes of the codec's data at offset kPackage2HeaderSize
  std::uint32_t adler32 = 0;     // Adler-32 of the whole archive
  std::uint16_t filter = 0;      // kPackageFilterNone or kPackageFilterX86, over each piece
  std::uint64_t pieceRawSize = 0;  // archive bytes per piece; 0: one piece
};

enum class Package2HeaderVerdict {
  kNotThisForm,   // no data, fewer than kPackage2HeaderSize bytes, or another magic
  kUnsupported,   // "QMPK", but a version, codec or filter this bootstrap does not know
  kRead,          // a header this bootstrap reads; `header` filled
};

// Reads the versioned header at data[0 .. size). `header` is filled for kUnsupported too, so
// that a tool can say what the package asks for.
Package2HeaderVerdict ReadPackage2Header(const std::uint8_t* data, std::uint32_t size, Package2Header* header);

}  // namespace quillmar
