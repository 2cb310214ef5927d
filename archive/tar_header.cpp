#include "archive/tar_header.h"

#include <cstring>

namespace quillmar {
namespace {

// Length of a fixed-width text field: up to its first NUL, or its whole width.
size_t FieldLength(const char* field, size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return nul == nullptr ? width : static_cast<size_t>(static_cast<const char*>(nul) - field);
}

}  // namespace

std::uint32_t ReadTarSize(const char (&field)[12]) {
  std::uint32_t value = 0;
  for (char c : field) {
    if (c >= '0' && c <= '7') {
      value = value * 8u + static_cast<std::uint32_t>(c - '0');
    } else if (c != '\0' && c != ' ') {
      break;  // includes the base-256 marker 0x80: such a size reads as what came before
    }
  }
  return value;
}

std::string AssembleMemberName(const TarHeaderBlock& block) {
  std::string name(block.name, FieldLength(block.name, sizeof(block.name)));
  if (block.prefix[0] == '\0') return name;
  std::string member(block.prefix, FieldLength(block.prefix, sizeof(block.prefix)));
  member += '/';
  member += name;
  return member;
}

TarEntryHeader ParseTarHeader(const TarHeaderBlock& block) {
  return TarEntryHeader{AssembleMemberName(block), ReadTarSize(block.size), block.typeflag};
}

std::uint64_t TarEntrySpan(std::uint32_t size) {
  std::uint64_t dataBlocks = (static_cast<std::uint64_t>(size) + kTarBlockSize - 1) / kTarBlockSize;
  return kTarBlockSize + kTarBlockSize * dataBlocks;
}

}  // namespace quillmar
