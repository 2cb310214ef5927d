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

constexpr std::uint64_t kKeyStart = 14695981039346656037ull;  // FNV-1a's offset basis

// `key` with the unit `c` added: ASCII letters folded to upper case, every unit above 0x7F
// folded into one.
std::uint64_t AddToKey(std::uint64_t key, char16_t c) {
  if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (c > 0x7F) c = 0xFFFF;
  return (key ^ c) * 1099511628211ull;
}

// The next component of `name` from `*at` on, empty and "." ones passed over: its units are
// name[*start .. *end). False when none is left.
bool NextComponent(const WideString& name, size_t* at, size_t* start, size_t* end) {
  while (*at < name.size()) {
    size_t cut = *at;
    while (cut < name.size() && name[cut] != u'\\') ++cut;
    const size_t from = *at;
    *at = cut + 1;
    if (cut == from || (cut - from == 1 && name[from] == u'.')) continue;
    *start = from;
    *end = cut;
    return true;
  }
  return false;
}

// `key` (the PathKey of the components before, kKeyStart for the first) with the component
// name[start .. end) added.
std::uint64_t AddComponent(std::uint64_t key, bool first, const WideString& name, size_t start, size_t end) {
  if (!first) key = AddToKey(key, u'\\');
  for (size_t i = start; i < end; ++i) key = AddToKey(key, name[i]);
  return key;
}

// What the files planned so far do at one path: a slot of an open-addressed table by PathKey
// (the standard library's associative containers would link its library code into the stub).
struct PathUse {
  std::uint64_t key = 0;        // the path's PathKey
  std::int64_t lastFile = -1;   // the last file planned at the path, or -1
  std::int64_t lastBelow = -1;  // the last file planned below it, whose creation may make the path a directory, or -1
  bool used = false;            // the slot holds a path
};

constexpr std::size_t kFirstPathSlots = 1024;  // the table's first size, a power of two

// What the walk's visitor fills in.
struct PlanBuilder {
  ExtractionPlan* plan;
  const WideString& runtimeDirectory;
  std::vector<std::int64_t> lastInBucket;  // per key bucket, the last file planned there, or -1
  std::int64_t lastShortName;              // the last file whose path holds a '~', or -1
  std::vector<PathUse> paths;              // the paths that files were planned at and below; a power of two in size
  std::size_t pathsUsed;                   // the slots of `paths` in use, at most half of them
};

// The slot of `key` in `table`: its own, or the free one where it would go.
PathUse& FindPath(std::vector<PathUse>& table, std::uint64_t key) {
  const std::size_t mask = table.size() - 1;
  std::size_t at = static_cast<std::size_t>(key) & mask;
  while (table[at].used && table[at].key != key) at = (at + 1) & mask;
  return table[at];
}

// The slot of `key`, taken when the path is new; the table doubles before it is half full.
PathUse& PathAt(PlanBuilder& builder, std::uint64_t key) {
  PathUse* slot = &FindPath(builder.paths, key);
  if (slot->used) return *slot;
  if (2 * (builder.pathsUsed + 1) > builder.paths.size()) {
    std::vector<PathUse> grown(2 * builder.paths.size());
    for (const PathUse& use : builder.paths) {
      if (use.used) FindPath(grown, use.key) = use;
    }
    builder.paths.swap(grown);
    slot = &FindPath(builder.paths, key);
  }
  *slot = PathUse{key, -1, -1, true};
  ++builder.pathsUsed;
  return *slot;
}

bool PlanMember(const TarMember& member, void* context) {
  PlanBuilder& builder = *static_cast<PlanBuilder*>(context);
  WideString name;
  MemberNameVerdict refusal;
  const MemberPlacement placement = PlaceMember(member.name, &name, &refusal);
  if (placement == MemberPlacement::kPassedOver) return true;
  if (placement == MemberPlacement::kRefused) return false;
  PlannedEntry entry{PlannedKind::kNothing, 0, member.data, member.size, member.next, -1, -1, false};
  const bool isDirectory = member.typeflag == kTarTypeDirectory || member.typeflag == kTarTypeGnuDumpDir;
  // A hard link is a copy of the file it names (WalkTar), planned as a file of its own.
  const bool isFile = member.typeflag == kTarTypeRegular || member.typeflag == kTarTypeRegularOld ||
                      member.typeflag == kTarTypeHardLink;
  if (isDirectory || isFile) {
    entry.kind = isDirectory ? PlannedKind::kDirectory : PlannedKind::kFile;
    const auto index = static_cast<std::int64_t>(builder.plan->entries.size());
    // A file or directory of an earlier file's name comes after that file, so that the later
    // file's content wins, or it is the directory that fails, as when written one by one.
    std::int64_t& inBucket = builder.lastInBucket[FileNameKey(name) % kKeyBuckets];
    entry.after = inBucket > builder.lastShortName ? inBucket : builder.lastShortName;
    if (isFile) inBucket = index;
    // A directory that the member needs where an earlier file is: after that file. A file
    // where an earlier file needed a directory: after every file that may have made it.
    std::uint64_t key = kKeyStart;
    size_t at = 0;
    size_t start = 0;
    size_t end = 0;
    bool first = true;
    bool more = NextComponent(name, &at, &start, &end);
    while (more) {
      key = AddComponent(key, first, name, start, end);
      first = false;
      more = NextComponent(name, &at, &start, &end);
      if (!more) break;
      // `key` is a directory above the member.
      if (isFile) {
        PathUse& use = PathAt(builder, key);
        if (use.lastFile > entry.afterThrough) entry.afterThrough = use.lastFile;
        use.lastBelow = index;
      } else {
        const PathUse& use = FindPath(builder.paths, key);
        if (use.used && use.lastFile > entry.afterThrough) entry.afterThrough = use.lastFile;
      }
    }
    // `key` is the member's own path.
    if (isFile) {
      PathUse& use = PathAt(builder, key);
      if (use.lastBelow > entry.afterThrough) entry.afterThrough = use.lastBelow;
      use.lastFile = index;
    }
    // A short name may stand for any other name, in any component.
    if (name.find(u'~') != WideString::npos) {
      entry.afterAll = true;
      if (isFile) builder.lastShortName = index;
    }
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
  std::uint64_t hash = kKeyStart;
  for (size_t i = start; i < end; ++i) hash = AddToKey(hash, name[i]);
  return hash;
}

std::uint64_t PathKey(const WideString& name) {
  std::uint64_t key = kKeyStart;
  size_t at = 0;
  size_t start = 0;
  size_t end = 0;
  for (bool first = true; NextComponent(name, &at, &start, &end); first = false) {
    key = AddComponent(key, first, name, start, end);
  }
  return key;
}

void PlanExtraction(const std::uint8_t* buffer, std::uint64_t length, const WideString& runtimeDirectory,
                    ExtractionPlan* plan) {
  plan->entries.clear();
  plan->paths = CreateSystemPaths();
  PlanBuilder builder{plan, runtimeDirectory, std::vector<std::int64_t>(kKeyBuckets, -1), -1,
                      std::vector<PathUse>(kFirstPathSlots), 0};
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

// WriteToFile as a write call; `file` points at the open file.
bool WriteToOpenFile(void* file, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written) {
  return WriteToFile(*static_cast<const FileHandle*>(file), data, count, written);
}

}  // namespace

bool WritePlannedFile(SystemPaths* paths, const PlannedEntry& entry) {
  bool parentMissing = false;
  FileHandle file = OpenListedFileForWrite(paths, entry.path, &parentMissing);
  if (!file && parentMissing) {
    MakeListedParents(paths, entry.path);
    file = OpenListedFileForWrite(paths, entry.path, &parentMissing);
  }
  if (!file) return false;
  bool written = WriteInChunks(entry.data, entry.size, WriteCall{WriteToOpenFile, &file});
  CloseFile(file);
  return written;
}

}  // namespace quillmar
