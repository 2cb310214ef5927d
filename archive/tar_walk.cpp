#include "archive/tar_walk.h"

#include <cstring>
#include <utility>

#include "archive/tar_header.h"

namespace quillmar {
namespace {

// The longest name a GNU long-name entry may give: far more than any path the system can
// open, and a bound on what one entry makes the walk allocate.
constexpr std::uint32_t kMaxLongNameSize = 1 << 20;
// The most record bytes one pax header may hold, for the same reason.
constexpr std::uint32_t kMaxPaxRecordsSize = 1 << 20;

// What the extended headers before an entry said about it: a GNU long name ('L') or a pax
// header ('x') with a path, and a pax size. They apply to the next entry that is not itself an
// extended header, and are dropped after it.
struct PendingAttributes {
  bool hasName = false;
  std::string name;       // UTF-8, replaces the header's name and prefix
  bool hasSize = false;
  std::uint32_t size = 0;  // replaces the header's size field
};

}  // namespace

bool WalkTar(const std::uint8_t* buffer, std::uint64_t length, TarMemberVisitor visit, void* context) {
  if (length < kTarBlockSize) return true;
  std::uint64_t cursor = 0;
  PendingAttributes pending;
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
    }
    // The entry's data must lie inside the buffer; only its padding may be missing.
    if (size > length - cursor - kTarBlockSize) return false;
    const std::uint8_t* data = buffer + cursor + kTarBlockSize;
    const std::uint64_t next = cursor + TarEntrySpan(size);

    if (header.typeflag == kTarTypeGnuLongName) {
      if (size > kMaxLongNameSize) return false;
      // The name runs to its terminating NUL, which the entry's size counts.
      const void* nul = std::memchr(data, '\0', size);
      pending.hasName = true;
      pending.name.assign(reinterpret_cast<const char*>(data),
                          nul == nullptr ? size : static_cast<const std::uint8_t*>(nul) - data);
    } else if (header.typeflag == kTarTypePaxExtended) {
      if (size > kMaxPaxRecordsSize) return false;
      PaxOverrides overrides;
      if (!ReadPaxRecords(data, size, &overrides)) return false;
      if (overrides.hasPath) {
        pending.hasName = true;
        pending.name = overrides.path;
      }
      if (overrides.hasSize) {
        pending.hasSize = true;
        pending.size = overrides.size;
      }
    } else if (header.typeflag == kTarTypeGnuSparse) {
      // A file stored as a map of runs: written as stored it would come out wrong.
      return false;
    } else if (!extended) {
      // Long-name link targets ('K') and global headers ('g') have been stepped over: links
      // create nothing, and nothing a global header may say changes what is created.
      TarMember member;
      member.name = pending.hasName ? std::move(pending.name) : std::move(header.memberName);
      // Writers of the oldest form, without a directory type, mark a directory by the '/'
      // that ends its name, and readers take it so.
      member.typeflag = header.typeflag;
      if ((member.typeflag == kTarTypeRegular || member.typeflag == kTarTypeRegularOld) && !member.name.empty() &&
          member.name.back() == '/') {
        member.typeflag = kTarTypeDirectory;
      }
      // A regular member that carries data but names nothing to write (no name, or the
      // directory itself, after any long name or pax path) would lose its data without a word:
      // the package is damaged. A directory entry named "." stays fine.
      const bool regular = member.typeflag == kTarTypeRegular || member.typeflag == kTarTypeRegularOld;
      if (regular && size > 0 && (member.name.empty() || member.name == ".")) return false;
      member.data = data;
      member.size = size;
      member.next = next;
      pending = PendingAttributes();
      if (!visit(member, context)) return false;
    }

    cursor = next;
    if (cursor > length || length - cursor < kTarBlockSize) return true;
  }
}

}  // namespace quillmar
