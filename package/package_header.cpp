#include "package/package_header.h"

#include "package/byte_order.h"

namespace quillmar {

bool ReadPackageHeader(const std::uint8_t* data, std::uint32_t size, PackageHeader* header) {
  if (data == nullptr || size < kPackageHeaderSize) return false;
  if (ReadLittleEndian32(data + kPackageMagicOffset) != kPackageMagic) return false;
  header->magic = kPackageMagic;
  header->compressedLength = ReadLittleEndian32(data + kPackageCompressedLengthOffset);
  header->rawLength = ReadLittleEndian32(data + kPackageRawLengthOffset);
  header->reserved = ReadLittleEndian32(data + kPackageReservedOffset);
  return true;
}

Package2HeaderVerdict ReadPackage2Header(const std::uint8_t* data, std::uint32_t size, Package2Header* header) {
  if (data == nullptr || size < kPackage2HeaderSize || ReadLittleEndian32(data) != kPackage2Magic) {
    return Package2HeaderVerdict::kNotThisForm;
  }
  header->version = ReadLittleEndian16(data + kPackage2VersionOffset);
  header->codec = ReadLittleEndian16(data + kPackage2CodecOffset);
  header->rawLength = ReadLittleEndian64(data + kPackage2RawLengthOffset);
  header->dataLength = ReadLittleEndian64(data + kPackage2DataLengthOffset);
  header->adler32 = ReadLittleEndian32(data + kPackage2Adler32Offset);
  header->filter = ReadLittleEndian16(data + kPackage2FilterOffset);
  header->pieceRawSize = ReadLittleEndian64(data + kPackage2PieceRawSizeOffset);
  const bool known = header->version == kPackageFormatVersion && header->codec == kPackageCodecLzma2 &&
                     (header->filter == kPackageFilterNone || header->filter == kPackageFilterX86);
  return known ? Package2HeaderVerdict::kRead : Package2HeaderVerdict::kUnsupported;
}

}  // namespace quillmar
