#include "archive/tar_walk.h"

#include <cstring>
#include <utility>

#include "archive/link_targets.h"
#include "archive/tar_header.h"

namespace quillmar {
namespace {

// The longest name a GNU long-name entry may give: far more than any path the system can
// open, and a bound on what one entry makes the walk allocate.
constexpr std::uint32_t kMaxLongNameSize = 1 << 20;
// The most record bytes one pax header may hold, for the same reason.
constexpr std::uint32_t kMaxPaxRecordsSize = 1 << 20;

// What the extended headers before an entry said about it: a GNU long name ('L') or long link
// name ('K'), a pax header ('x') with a path, a link path or a size. They apply to the next
// entry that is not itself an extended header, and are dropped after it.
struct PendingAttributes {
  bool hasName = false;
  std::string name;       // UTF-8, replaces the header's name and prefix
  bool hasLinkName = false;
  std::string linkName;   // UTF-8, replaces the header's linkname field
  bool hasSize = false;
  std::uint32_t size = 0;  // replaces the header's size field
};

// The name a GNU long-name or long-link entry gives: its data up to the terminating NUL, which
// the entry's size counts.
std::string LongNameOf(const std::uint8_t* data, std::uint32_t size) {
  const void* nul = std::memchr(data, '\0', size);
  return std::string(reinterpret_cast<const char*>(data),
                     nul == nullptr ? size : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data));
}

}  // namespace

bool WalkTar(const std::uint8_t* buffer, std::uint64_t length, TarMemberVisitor visit, void* context) {
  if (length < kTarBlockSize) return true;
  std::uint64_t cursor = 0;
  PendingAttributes pending;
  LinkTargets targets;
  for (;;) {
    if (buffer[cursor] == 0) return true;  // end marker
    TarHeaderBlock block;
    std::memcpy(&block, buffer + cursor, sizeof(block));
    if (!TarChecksumMatches(block)) return false;
    TarEntryHeader header = ParseTarHeader(block);
    const bool extended = header.typeflag == kTarTypeGnuLongName || header.typeflag == kTarTypeGnuLongLink ||
                          header.typeflag == kTarTypePaxExtended || header.typeflag == kTarTypePaxGlobal;
    // A pax size stands for the size field of the entry it describes, which then need not hold
    // one; every other size field must.
    std::uint32_t size = header.size;
    if (!extended && pending.hasSize) {
      size = pending.size;
    } else if (!header.sizeValid) {
      return false;
    } else if (header.typeflag == kTarTypeHardLink) {
      // A hard link carries no data, as tar reads it: whatever its size field says, the next
      // header follows at once. (Data that a pax size counts for it are stepped over, as tar
      // steps over them.)
      size = 0;
    }
    // The entry's data must lie inside the buffer; only its padding may be missing.
    if (size > length - cursor - kTarBlockSize) return false;
    const std::uint8_t* data = buffer + cursor + kTarBlockSize;
    const std::uint64_t next = cursor + TarEntrySpan(size);

    if (header.typeflag == kTarTypeGnuLongName || header.typeflag == kTarTypeGnuLongLink) {
      if (size > kMaxLongNameSize) return false;
      const bool name = header.typeflag == kTarTypeGnuLongName;
      (name ? pending.hasName : pending.hasLinkName) = true;
      (name ? pending.name : pending.linkName) = LongNameOf(data, size);
    } else if (header.typeflag == kTarTypePaxExtended) {
      if (size > kMaxPaxRecordsSize) return false;
      PaxOverrides overrides;
      if (!ReadPaxRecords(data, size, &overrides)) return false;
      if (overrides.hasPath) {
        pending.hasName = true;
        pending.name = overrides.path;
      }
      if (overrides.hasLinkPath) {
        pending.hasLinkName = true;
        pending.linkName = overrides.linkPath;
      }
      if (overrides.hasSize) {
        pending.hasSize = true;
        pending.size = overrides.size;
      }
    } else if (header.typeflag == kTarTypeGnuSparse) {
      // A file stored as a map of runs: written as stored it would come out wrong.
      return false;
    } else if (!extended) {
      // Global headers ('g') have been stepped over: nothing they may say changes what is
      // created.
      TarMember member;
      member.name = pending.hasName ? std::move(pending.name) : std::move(header.memberName);
      member.linkName = pending.hasLinkName ? std::move(pending.linkName) : std::move(header.linkName);
      // Writers of the oldest form, without a directory type, mark a directory by the '/'
      // that ends its name, and readers take it so.
      member.typeflag = header.typeflag;
      if ((member.typeflag == kTarTypeRegular || member.typeflag == kTarTypeRegularOld) && !member.name.empty() &&
          member.name.back() == '/') {
        member.typeflag = kTarTypeDirectory;
      }
      const bool regular = member.typeflag == kTarTypeRegular || member.typeflag == kTarTypeRegularOld;
      member.data = data;
      member.size = size;
      // A hard link is written as a copy of the file it names, which must be an earlier regular
      // member: its data are that member's, already in the buffer.
      if (member.typeflag == kTarTypeHardLink && !FindLinkTarget(targets, member.linkName, &member.data, &member.size)) {
        return false;
      }
      // A file that carries data but names nothing to write (no name, or the directory itself,
      // after any long name or pax path) would lose its data without a word: the package is
      // damaged. A directory entry named "." stays fine.
      if ((regular || member.typeflag == kTarTypeHardLink) && member.size > 0 &&
          (member.name.empty() || member.name == ".")) {
        return false;
      }
      member.next = next;
      pending = PendingAttributes();
      if (!visit(member, context)) return false;
      NoteLinkTarget(&targets, member.name, regular, member.data, member.size);
    }

    cursor = next;
    if (cursor > length || length - cursor < kTarBlockSize) return true;
  }
}

}  // namespace quillmar
