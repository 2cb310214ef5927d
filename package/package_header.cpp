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

}  // namespace quillmar
