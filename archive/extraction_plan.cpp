#include "archive/extraction_plan.h"

#include <algorithm>
#include <utility>

#include "archive/chunked_write.h"
#include "archive/member_name_check.h"
#include "archive/tar_header.h"
#include "archive/tar_walk.h"
#include "platform/text_conversion.h"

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

// What the walk's visitor fills in.
struct PlanBuilder {
  ExtractionPlan* plan;
  const WideString& runtimeDirectory;
  std::vector<std::pair<std::uint64_t, std::size_t>> fileKeys;  // (name key, entry) of every file
  std::vector<std::size_t> shortNames;                          // files whose name holds a '~'
};

bool PlanMember(const TarMember& member, void* context) {
  PlanBuilder& builder = *static_cast<PlanBuilder*>(context);
  WideString name = ConvertMemberName(member.name);
  if (name.empty() || name == u".") return true;
  if (CheckMemberName(name) != MemberNameVerdict::kAccepted) return false;
  PlannedEntry entry{PlannedKind::kNothing, 0, member.data, member.size, member.next, -1, false};
  if (member.typeflag == kTarTypeDirectory || member.typeflag == kTarTypeGnuDumpDir) {
    entry.kind = PlannedKind::kDirectory;
  } else if (member.typeflag == kTarTypeRegular || member.typeflag == kTarTypeRegularOld) {
    entry.kind = PlannedKind::kFile;
    const std::size_t index = builder.plan->entries.size();
    builder.fileKeys.emplace_back(FileNameKey(name), index);
    const size_t cut = name.find_last_of(u'\\');
    if (name.find(u'~', cut == WideString::npos ? 0 : cut + 1) != WideString::npos) builder.shortNames.push_back(index);
  }
  if (entry.kind != PlannedKind::kNothing) {
    entry.path = AddSystemPath(builder.plan->paths, builder.runtimeDirectory + u"\\" + name);
  }
  builder.plan->entries.push_back(entry);
  return true;
}

// Orders files that may be one file: each waits for the one before it with the same key, and
// for the last short name before it; a short name waits for every file before it.
void OrderAliasedFiles(PlanBuilder& builder) {
  std::vector<PlannedEntry>& entries = builder.plan->entries;
  std::sort(builder.fileKeys.begin(), builder.fileKeys.end());
  for (std::size_t i = 1; i < builder.fileKeys.size(); ++i) {
    if (builder.fileKeys[i].first == builder.fileKeys[i - 1].first) {
      entries[builder.fileKeys[i].second].after = static_cast<std::int64_t>(builder.fileKeys[i - 1].second);
    }
  }
  if (builder.shortNames.empty()) return;
  std::size_t shortName = 0;
  std::int64_t lastShortName = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind != PlannedKind::kFile) continue;
    if (shortName < builder.shortNames.size() && builder.shortNames[shortName] == i) {
      entries[i].afterAll = true;
      lastShortName = static_cast<std::int64_t>(i);
      ++shortName;
    } else {
      entries[i].after = std::max(entries[i].after, lastShortName);
    }
  }
}

}  // namespace

std::uint64_t FileNameKey(const WideString& name) {
  const size_t cut = name.find_last_of(u'\\');
  std::uint64_t hash = 14695981039346656037ull;
  for (size_t i = cut == WideString::npos ? 0 : cut + 1; i < name.size(); ++i) {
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
  PlanBuilder builder{plan, runtimeDirectory, {}, {}};
  plan->complete = WalkTar(buffer, length, PlanMember, &builder);
  OrderAliasedFiles(builder);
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

bool WritePlannedFile(SystemPaths* paths, const PlannedEntry& entry) {
  bool parentMissing = false;
  FileHandle file = OpenListedFileForWrite(paths, entry.path, &parentMissing);
  if (file == nullptr && parentMissing) {
    MakeListedParents(paths, entry.path);
    file = OpenListedFileForWrite(paths, entry.path, &parentMissing);
  }
  if (file == nullptr) return false;
  // The write call captures one pointer, which the function object holds in its own storage.
  bool written = WriteInChunks(entry.data, entry.size, [file](const std::uint8_t* chunk, std::uint32_t count,
                                                               std::uint32_t* done) {
    return WriteToFile(file, chunk, count, done);
  });
  CloseFile(file);
  return written;
}

}  // namespace quillmar
