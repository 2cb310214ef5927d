#include "tools/tar_writer.h"

#include <cstdio>
#include <cstring>

namespace quillmar {
namespace {

// Writes `value` into field[0 .. width-1) as zero-padded octal, NUL in the last byte.
void WriteOctalField(std::uint8_t* field, std::size_t width, std::uint64_t value) {
  for (std::size_t i = width - 1; i-- > 0;) {
    field[i] = static_cast<std::uint8_t>('0' + (value & 7));
    value >>= 3;
  }
  field[width - 1] = 0;
}

}  // namespace

bool SplitTarName(std::string_view memberName, TarNameSplit* split) {
  if (memberName.empty()) return false;
  if (memberName.size() <= kTarNameFieldSize) {
    *split = {std::string_view(), memberName};
    return true;
  }
  // A directory's trailing '/' is part of the name field, never the split point.
  std::size_t searchEnd = memberName.size() - 1;
  while (searchEnd > 0) {
    const std::size_t slash = memberName.rfind('/', searchEnd - 1);
    if (slash == std::string_view::npos) return false;
    const std::size_t nameLength = memberName.size() - slash - 1;
    if (nameLength > kTarNameFieldSize) return false;
    if (slash <= kTarPrefixFieldSize && slash > 0) {
      *split = {memberName.substr(0, slash), memberName.substr(slash + 1)};
      return true;
    }
    searchEnd = slash;
  }
  return false;
}

std::uint64_t TarEntrySize(std::uint64_t size) {
  return kTarBlockSize + (size + kTarBlockSize - 1) / kTarBlockSize * kTarBlockSize;
}

void WriteTarHeader(const TarNameSplit& split, std::uint64_t size, char typeflag, std::uint8_t* block) {
  std::memset(block, 0, kTarBlockSize);
  std::memcpy(block + 0, split.name.data(), split.name.size());
  WriteOctalField(block + 100, 8, typeflag == kTarTypeDirectory ? 0755 : 0644);  // mode
  WriteOctalField(block + 108, 8, 0);                                             // uid
  WriteOctalField(block + 116, 8, 0);                                             // gid
  WriteOctalField(block + 124, 12, size);                                         // size
  WriteOctalField(block + 136, 12, 0);                                            // mtime
  block[156] = static_cast<std::uint8_t>(typeflag);
  std::memcpy(block + 257, "ustar", 6);  // magic with its NUL
  std::memcpy(block + 263, "00", 2);     // version
  if (!split.prefix.empty()) std::memcpy(block + 345, split.prefix.data(), split.prefix.size());
  // The checksum is the sum of all header bytes with its own field taken as eight blanks,
  // stored as six octal digits, a NUL and a blank.
  std::memset(block + 148, ' ', 8);
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < kTarBlockSize; ++i) sum += block[i];
  WriteOctalField(block + 148, 7, sum);
  block[155] = ' ';
}

}  // namespace quillmar
