#include "tools/tree/tar_writer.h"

#include <cstring>

namespace quillmar {
namespace {

// The name of the pax header entry itself; readers that know pax never use it.
constexpr char kPaxHeaderName[] = "././@PaxHeader";

// Writes `value` into field[0 .. width-1) as zero-padded octal, NUL in the last byte.
void WriteOctalField(char* field, std::size_t width, std::uint64_t value) {
  for (std::size_t i = width - 1; i-- > 0;) {
    field[i] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  }
  field[width - 1] = 0;
}

template <std::size_t kWidth>
void WriteOctal(char (&field)[kWidth], std::uint64_t value) {
  WriteOctalField(field, kWidth, value);
}

// The last at most kTarNameFieldSize bytes of `memberName` that begin a UTF-8 character: what a
// reader without pax support finds in the name field (and in the linkname field, as wide).
std::string_view ShortenedName(std::string_view memberName) {
  if (memberName.size() <= kTarNameFieldSize) return memberName;
  std::size_t start = memberName.size() - kTarNameFieldSize;
  while (start < memberName.size() && (static_cast<unsigned char>(memberName[start]) & 0xC0) == 0x80) ++start;
  return memberName.substr(start);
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

std::string PaxRecord(std::string_view keyword, std::string_view value) {
  // The length counts its own digits: start from the shortest and grow until it is consistent.
  const std::size_t body = keyword.size() + value.size() + 3;  // " ", "=", "\n"
  std::size_t length = body + 1;
  while (std::to_string(length).size() + body != length) ++length;
  return std::to_string(length) + " " + std::string(keyword) + "=" + std::string(value) + "\n";
}

namespace {

// The pax records a member needs: none when its name splits and its link target fits.
std::string PaxRecords(std::string_view memberName, std::string_view linkName) {
  TarNameSplit split;
  std::string records;
  if (!SplitTarName(memberName, &split)) records += PaxRecord("path", memberName);
  if (linkName.size() > kTarLinkNameFieldSize) records += PaxRecord("linkpath", linkName);
  return records;
}

}  // namespace

std::uint64_t TarMemberSpan(std::string_view memberName, std::uint64_t size, std::string_view linkName) {
  const std::string records = PaxRecords(memberName, linkName);
  return TarEntrySpan(size) + (records.empty() ? 0 : TarEntrySpan(records.size()));
}

void WriteTarHeader(const TarNameSplit& split, std::uint64_t size, char typeflag, std::uint8_t* block,
                    std::string_view linkName) {
  TarHeaderBlock header;
  std::memset(&header, 0, sizeof(header));
  std::memcpy(header.name, split.name.data(), split.name.size());
  WriteOctal(header.mode, typeflag == kTarTypeDirectory ? 0755 : 0644);
  WriteOctal(header.uid, 0);
  WriteOctal(header.gid, 0);
  WriteOctal(header.size, size);
  WriteOctal(header.mtime, 0);
  header.typeflag = typeflag;
  if (!linkName.empty()) std::memcpy(header.linkname, linkName.data(), linkName.size());
  std::memcpy(header.magic, kTarMagicPosix, sizeof(header.magic));
  std::memcpy(header.version, kTarVersionPosix, sizeof(header.version));
  if (!split.prefix.empty()) std::memcpy(header.prefix, split.prefix.data(), split.prefix.size());
  // The checksum is the sum of all header bytes with its own field taken as eight blanks,
  // stored as six octal digits, a NUL and a blank.
  std::memset(header.chksum, ' ', sizeof(header.chksum));
  WriteOctalField(header.chksum, sizeof(header.chksum) - 1, TarHeaderChecksum(header));
  std::memcpy(block, &header, sizeof(header));
}

std::uint64_t WriteTarMemberHeaders(std::string_view memberName, std::uint64_t size, char typeflag, std::uint8_t* out,
                                    std::string_view linkName) {
  TarNameSplit split;
  if (!SplitTarName(memberName, &split)) split = TarNameSplit{std::string_view(), ShortenedName(memberName)};
  static_assert(kTarLinkNameFieldSize == kTarNameFieldSize, "a target is shortened as a name is");
  const std::string_view link = ShortenedName(linkName);
  const std::string records = PaxRecords(memberName, linkName);
  if (records.empty()) {
    WriteTarHeader(split, size, typeflag, out, link);
    return kTarBlockSize;
  }
  WriteTarHeader(TarNameSplit{std::string_view(), kPaxHeaderName}, records.size(), kTarTypePaxExtended, out);
  const std::uint64_t recordSpan = TarEntrySpan(records.size());
  std::memset(out + kTarBlockSize, 0, recordSpan - kTarBlockSize);
  std::memcpy(out + kTarBlockSize, records.data(), records.size());
  WriteTarHeader(split, size, typeflag, out + recordSpan, link);
  return recordSpan + kTarBlockSize;
}

}  // namespace quillmar
