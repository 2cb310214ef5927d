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

}  // namespace

bool ExtractTar(const std::uint8_t* buffer, std::uint64_t length, const WideString& runtimeDirectory,
                std::atomic<std::int32_t>* progress) {
  if (length < kTarBlockSize) return true;
  std::uint64_t cursor = 0;
  for (;;) {
    if (buffer[cursor] == 0) return true;  // end marker
    TarHeaderBlock block;
    std::memcpy(&block, buffer + cursor, sizeof(block));
    TarEntryHeader header = ParseTarHeader(block);
    // The entry's data must lie inside the buffer; only its padding may be missing.
    if (header.size > length - cursor - kTarBlockSize) return false;
    const std::uint64_t next = cursor + TarEntrySpan(header.size);

    WideString name = ConvertMemberName(header.memberName);
    if (!name.empty() && name != u".") {
      if (CheckMemberName(name) != MemberNameVerdict::kAccepted) return false;
      WideString target = runtimeDirectory + u"\\" + name;
      if (header.typeflag == kTarTypeDirectory) {
        CreateParentDirectories(target);
        // A directory of the package that is not there afterwards would be lost without a
        // word, so it fails the extraction; one that exists already is fine.
        if (!MakeDirectory(target) && !IsDirectory(target)) return false;
      } else if (header.typeflag == kTarTypeRegular || header.typeflag == kTarTypeRegularOld) {
        CreateParentDirectories(target);
        if (!WriteRegularFile(target, buffer + cursor + kTarBlockSize, header.size)) return false;
      }
      RaiseProgress(progress, ProgressAfterEntry(next, length));
    }

    cursor = next;
    if (cursor > length || length - cursor < kTarBlockSize) return true;
  }
}

}  // namespace quillmar
