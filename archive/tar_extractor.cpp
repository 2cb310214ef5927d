#include "archive/tar_extractor.h"

#include <cstring>

#include "archive/chunked_write.h"
#include "archive/member_name_check.h"
#include "archive/path_operations.h"
#include "archive/tar_header.h"
#include "archive/tar_progress.h"
#include "platform/file_system.h"

namespace quillmar {
namespace {

// The longest name a GNU long-name entry may give: far more than any path the system can
// open, and a bound on what one entry makes the walk allocate.
constexpr std::uint32_t kMaxLongNameSize = 1 << 20;
// The most record bytes one pax header may hold, for the same reason.
constexpr std::uint32_t kMaxPaxRecordsSize = 1 << 20;

// The member name as a relative path with the platform's separator.
WideString ConvertMemberName(const std::string& memberName) {
  WideString name = Utf8ToWide(memberName);
  for (char16_t& c : name) {
    if (c == u'/') c = u'\\';
  }
  return name;
}

// Creates the file `target` and fills it with data[0 .. size). The file is closed on every
// path; a file whose write failed stays as far as it got. Nothing between the open and the
// close asks the heap for memory (the write call fits the function object's own storage), so a
// failed request never abandons the extraction with a file open.
bool WriteRegularFile(const WideString& target, const std::uint8_t* data, std::uint32_t size) {
  FileHandle file = OpenFileForWrite(target);
  if (file == nullptr) return false;
  bool written = WriteInChunks(data, size, [file](const std::uint8_t* chunk, std::uint32_t count, std::uint32_t* done) {
    return WriteToFile(file, chunk, count, done);
  });
  CloseFile(file);
  return written;
}

// What the extended headers before an entry said about it: a GNU long name ('L') or a pax
// header ('x') with a path, and a pax size. They apply to the next entry that is not itself an
// extended header, and are dropped after it.
struct PendingAttributes {
  bool hasName = false;
  std::string name;       // UTF-8, replaces the header's name and prefix
  bool hasSize = false;
  std::uint32_t size = 0;  // replaces the header's size field
};

// Creates what one entry stands for under `runtimeDirectory`: a directory, a regular file with
// `data`, or (other types) nothing. False when its name is refused or it cannot be created.
bool ExtractEntry(const WideString& runtimeDirectory, const WideString& name, char typeflag, const std::uint8_t* data,
                  std::uint32_t size) {
  if (CheckMemberName(name) != MemberNameVerdict::kAccepted) return false;
  WideString target = runtimeDirectory + u"\\" + name;
  if (typeflag == kTarTypeDirectory || typeflag == kTarTypeGnuDumpDir) {
    CreateParentDirectories(target);
    // A directory of the package that is not there afterwards would be lost without a word, so
    // it fails the extraction; one that exists already is fine.
    return MakeDirectory(target) || IsDirectory(target);
  }
  if (typeflag == kTarTypeRegular || typeflag == kTarTypeRegularOld) {
    CreateParentDirectories(target);
    return WriteRegularFile(target, data, size);
  }
  return true;
}

}  // namespace

bool ExtractTar(const std::uint8_t* buffer, std::uint64_t length, const WideString& runtimeDirectory,
                std::atomic<std::int32_t>* progress) {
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
      const std::string& memberName = pending.hasName ? pending.name : header.memberName;
      // Writers of the oldest form, without a directory type, mark a directory by the '/'
      // that ends its name, and readers take it so.
      char typeflag = header.typeflag;
      if ((typeflag == kTarTypeRegular || typeflag == kTarTypeRegularOld) && !memberName.empty() &&
          memberName.back() == '/') {
        typeflag = kTarTypeDirectory;
      }
      WideString name = ConvertMemberName(memberName);
      pending = PendingAttributes();
      if (!name.empty() && name != u".") {
        if (!ExtractEntry(runtimeDirectory, name, typeflag, data, size)) return false;
        RaiseProgress(progress, ProgressAfterEntry(next, length));
      }
    }

    cursor = next;
    if (cursor > length || length - cursor < kTarBlockSize) return true;
  }
}

}  // namespace quillmar
