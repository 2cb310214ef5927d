#include "archive/tar_extractor.h"

#include "archive/chunked_write.h"
#include "archive/member_placement.h"
#include "archive/path_operations.h"
#include "archive/tar_header.h"
#include "archive/tar_progress.h"
#include "archive/tar_walk.h"
#include "platform/file_system.h"

namespace quillmar {
namespace {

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

// Creates what one entry stands for under `runtimeDirectory`: a directory, a regular file with
// `data`, or (other types) nothing. False when it cannot be created. The name was placed
// (member_placement.h) before.
bool ExtractEntry(const WideString& runtimeDirectory, const WideString& name, char typeflag, const std::uint8_t* data,
                  std::uint32_t size) {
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

// Where the members go and the progress they raise.
struct ExtractionTarget {
  const WideString& runtimeDirectory;   // the tree's root
  std::atomic<std::int32_t>* progress;  // raised after each member that creates something
  std::uint64_t length;                 // the archive's length, for the progress arithmetic
};

bool ExtractMember(const TarMember& member, void* context) {
  const ExtractionTarget& target = *static_cast<const ExtractionTarget*>(context);
  WideString name;
  MemberNameVerdict refusal;
  const MemberPlacement placement = PlaceMember(member.name, &name, &refusal);
  if (placement == MemberPlacement::kPassedOver) return true;
  if (placement == MemberPlacement::kRefused) return false;
  if (!ExtractEntry(target.runtimeDirectory, name, member.typeflag, member.data, member.size)) return false;
  RaiseProgress(target.progress, ProgressAfterEntry(member.next, target.length));
  return true;
}

}  // namespace

bool ExtractTar(const std::uint8_t* buffer, std::uint64_t length, const WideString& runtimeDirectory,
                std::atomic<std::int32_t>* progress) {
  ExtractionTarget target{runtimeDirectory, progress, length};
  return WalkTar(buffer, length, ExtractMember, &target);
}

}  // namespace quillmar
