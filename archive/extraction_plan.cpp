#include "archive/extraction_plan.h"

#include "archive/chunked_write.h"
#include "archive/member_placement.h"
#include "archive/tar_header.h"
#include "archive/tar_walk.h"

namespace quillmar {
namespace {

// Files that may be one file are chained: each waits for the last file before it whose name
// key falls in the same bucket (a file of another name in that bucket only adds a wait, never
// removes one, and the chain keeps every earlier file of the same key before it), and for the
// last short name before it; a short name waits for every file before it.
constexpr std::size_t kKeyBuckets = 4096;

// What the walk's visitor fills in.
struct PlanBuilder {
  ExtractionPlan* plan;
  const WideString& runtimeDirectory;
  std::vector<std::int64_t> lastInBucket;  // per key bucket, the last file planned there, or -1
  std::int64_t lastShortName;              // the last file whose name holds a '~', or -1
};

bool PlanMember(const TarMember& member, void* context) {
  PlanBuilder& builder = *static_cast<PlanBuilder*>(context);
  WideString name;
  MemberNameVerdict refusal;
  const MemberPlacement placement = PlaceMember(member.name, &name, &refusal);
  if (placement == MemberPlacement::kPassedOver) return true;
  if (placement == MemberPlacement::kRefused) return false;
  PlannedEntry entry{PlannedKind::kNothing, 0, member.data, member.size, member.next, -1, false};
  if (member.typeflag == kTarTypeDirectory || member.typeflag == kTarTypeGnuDumpDir) {
    // A directory of an earlier file's name is made after that file is closed, so that it is
    // the directory that fails, as it does when the files are written one by one.
    entry.kind = PlannedKind::kDirectory;
    entry.after = builder.lastInBucket[FileNameKey(name) % kKeyBuckets];
  } else if (member.typeflag == kTarTypeRegular || member.typeflag == kTarTypeRegularOld ||
             member.typeflag == kTarTypeHardLink) {  // a hard link: a copy of the file it names (WalkTar)
    entry.kind = PlannedKind::kFile;
    const auto index = static_cast<std::int64_t>(builder.plan->entries.size());
    std::int64_t& inBucket = builder.lastInBucket[FileNameKey(name) % kKeyBuckets];
    entry.after = inBucket > builder.lastShortName ? inBucket : builder.lastShortName;
    inBucket = index;
    const size_t cut = name.find_last_of(u'\\');
    if (name.find(u'~', cut == WideString::npos ? 0 : cut + 1) != WideString::npos) {
      entry.afterAll = true;
      builder.lastShortName = index;
    }
  }
  if (entry.kind != PlannedKind::kNothing) {
    entry.path = AddSystemPath(builder.plan->paths, builder.runtimeDirectory + u"\\" + name);
  }
  builder.plan->entries.push_back(entry);
  return true;
}

}  // namespace

std::uint64_t FileNameKey(const WideString& name) {
  size_t end = name.size();
  while (end > 0 && name[end - 1] == u'\\') --end;  // a directory's name may end in a separator
  size_t start = end;
  while (start > 0 && name[start - 1] != u'\\') --start;
  std::uint64_t hash = 14695981039346656037ull;
  for (size_t i = start; i < end; ++i) {
    char16_t c = name[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c > 0x7F) c = 0xFFFF;
    hash = (hash ^ c) * 1099511628211ull;
  }
  return hash;
}

void PlanExtraction(const std::uint8_t* buffer, std::uint64_t length, const WideString& runtimeDirectory,
                    ExtractionPlan* plan) {
  plan->entries.clear();
  plan->paths = CreateSystemPaths();
  PlanBuilder builder{plan, runtimeDirectory, std::vector<std::int64_t>(kKeyBuckets, -1), -1};
  plan->complete = WalkTar(buffer, length, PlanMember, &builder);
}

void ReleaseExtractionPlan(ExtractionPlan* plan) {
  DestroySystemPaths(plan->paths);
  plan->paths = nullptr;
}

bool CreatePlannedDirectory(SystemPaths* paths, const PlannedEntry& entry) {
  bool parentMissing = false;
  if (MakeListedDirectory(paths, entry.path, &parentMissing)) return true;
  if (parentMissing) {
    MakeListedParents(paths, entry.path);
    if (MakeListedDirectory(paths, entry.path, &parentMissing)) return true;
  }
  // A directory of the package that is not there afterwards would be lost without a word, so it
  // fails the extraction; one that exists already is fine.
  return IsListedDirectory(paths, entry.path);
}

namespace {

// WriteToFile as a write call; `file` is the open file.
bool WriteToOpenFile(void* file, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written) {
  return WriteToFile(file, data, count, written);
}

}  // namespace

bool WritePlannedFile(SystemPaths* paths, const PlannedEntry& entry) {
  bool parentMissing = false;
  FileHandle file = OpenListedFileForWrite(paths, entry.path, &parentMissing);
  if (file == nullptr && parentMissing) {
    MakeListedParents(paths, entry.path);
    file = OpenListedFileForWrite(paths, entry.path, &parentMissing);
  }
  if (file == nullptr) return false;
  bool written = WriteInChunks(entry.data, entry.size, WriteCall{WriteToOpenFile, file});
  CloseFile(file);
  return written;
}

}  // namespace quillmar
