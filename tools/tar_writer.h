// The ustar archive that the bootstrap unpacks: header blocks, data in whole blocks, two zero
// blocks at the end.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillmar {

constexpr std::uint32_t kTarBlockSize = 512;
constexpr std::size_t kTarNameFieldSize = 100;    // last part of a member name
constexpr std::size_t kTarPrefixFieldSize = 155;  // leading part, joined to the name by '/'
constexpr char kTarTypeFile = '0';
constexpr char kTarTypeDirectory = '5';

// How a member name is stored: the name field alone, or a prefix and a name split at a '/'.
struct TarNameSplit {
  std::string_view prefix;  // empty when the name fits the name field
  std::string_view name;    // at most kTarNameFieldSize bytes
};

// Splits `memberName` (a directory's with its trailing '/') so that it fits the header:
// the whole name when it has at most 100 bytes, otherwise at the last '/' that leaves a
// prefix of at most 155 bytes and a non-empty name of at most 100. False when no split fits.
bool SplitTarName(std::string_view memberName, TarNameSplit* split);

// Bytes that an entry with `size` bytes of data takes in the archive: its header and its data
// rounded up to whole blocks.
std::uint64_t TarEntrySize(std::uint64_t size);

// Fills the 512-byte header `block` of a member: name and prefix from `split`, mode 0755 for
// directories and 0644 for files, owner 0, time 0, `size` as eleven octal digits (so below
// 8 GiB), the type flag, the ustar magic and the header checksum.
void WriteTarHeader(const TarNameSplit& split, std::uint64_t size, char typeflag, std::uint8_t* block);

}  // namespace quillmar
