#include "bootstrap/package_container.h"

namespace quillmar {
namespace {

std::uint32_t ReadLittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool ReadPackageHeader(const std::uint8_t* data, std::uint32_t size, PackageHeader* header) {
  if (data == nullptr || size < kPackageHeaderSize) return false;
  if (ReadLittleEndian32(data) != kPackageMagic) return false;
  header->magic = kPackageMagic;
  header->compressedLength = ReadLittleEndian32(data + 4);
  header->rawLength = ReadLittleEndian32(data + 8);
  header->reserved = ReadLittleEndian32(data + 12);
  return true;
}

}  // namespace quillmar
