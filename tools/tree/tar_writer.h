// The tar archive that the bootstrap unpacks, in the layout of archive/tar_header.h: header
// blocks, data in whole blocks, two zero blocks at the end. A name that the ustar fields cannot
// hold goes before its header in a pax extended header's "path" record, a hard link's target
// that the linkname field cannot hold in its "linkpath" record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/tar_header.h"

namespace quillmar {

constexpr std::size_t kTarNameFieldSize = sizeof(TarHeaderBlock::name);      // last part of a member name
constexpr std::size_t kTarPrefixFieldSize = sizeof(TarHeaderBlock::prefix);  // leading part, joined by '/'
constexpr std::size_t kTarLinkNameFieldSize = sizeof(TarHeaderBlock::linkname);  // a hard link's target
constexpr std::uint64_t kTarEndMarkerSize = 2 * kTarBlockSize;               // the zero blocks at the end

// How a member name is stored: the name field alone, or a prefix and a name split at a '/'.
struct TarNameSplit {
  std::string_view prefix;  // empty when the name fits the name field
  std::string_view name;    // at most kTarNameFieldSize bytes
};

// Splits `memberName` (a directory's with its trailing '/') so that it fits the header:
// the whole name when it has at most 100 bytes, otherwise at the last '/' that leaves a
// prefix of at most 155 bytes and a non-empty name of at most 100. False when no split fits.
bool SplitTarName(std::string_view memberName, TarNameSplit* split);

// One pax record, "<length> <keyword>=<value>\n", the length counting the whole record.
std::string PaxRecord(std::string_view keyword, std::string_view value);

// Bytes of the archive that the member takes: its pax header with its records when the name
// or the link target (`linkName`, a hard link's; empty for other members) needs one, its
// header, and `size` bytes of data rounded up to whole blocks.
std::uint64_t TarMemberSpan(std::string_view memberName, std::uint64_t size, std::string_view linkName = {});

// Fills the 512-byte header `block` of a member: name and prefix from `split`, mode 0755 for
// directories and 0644 for files, owner 0, time 0, `size` as eleven octal digits (so below
// 8 GiB), the type flag, `linkName` (at most kTarLinkNameFieldSize bytes) in the linkname field,
// the ustar magic and the header checksum.
void WriteTarHeader(const TarNameSplit& split, std::uint64_t size, char typeflag, std::uint8_t* block,
                    std::string_view linkName = {});

// Writes the header blocks of a member at `out` (TarMemberSpan minus its data blocks): the
// ustar header alone when the name splits and the link target (if any) fits its field,
// otherwise a pax header ('x') with a path record for a name that does not split and a
// linkpath record for a target that does not fit, its data block(s), and a ustar header under
// a shortened name and target that a reader without pax support would use. Returns the number
// of bytes written; the member's data follows them.
std::uint64_t WriteTarMemberHeaders(std::string_view memberName, std::uint64_t size, char typeflag, std::uint8_t* out,
                                    std::string_view linkName = {});

}  // namespace quillmar
