#include "tools/runtime_tree.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "tools/member_name_rules.h"
#include "tools/simple_uppercase.h"
#include "tools/tar_writer.h"

namespace quillmar {
namespace {

constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFull;  // the bootstrap reads sizes as 32-bit values

std::string MemberNameOf(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

struct Walk {
  RuntimeTree* tree;
  std::vector<std::string>* refusals;
};

void WalkDirectory(Walk& walk, const std::filesystem::path& directory, const std::string& prefix) {
  std::error_code error;
  std::vector<std::filesystem::path> children;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    children.push_back(it->path());
  }
  if (error) {
    walk.refusals->push_back(Quoted(prefix.empty() ? "." : prefix) + ": cannot be listed: " + error.message());
    return;
  }
  std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
    return MemberNameOf(a.filename()) < MemberNameOf(b.filename());
  });

  // Windows file systems compare names by their simple uppercase, so two names that differ only
  // in letter case (Ä and ä as much as A and a) would land on one file.
  std::map<std::u16string, std::string> seenFolded;
  for (const std::filesystem::path& child : children) {
    const std::string name = prefix + MemberNameOf(child.filename());
    const auto [it, inserted] = seenFolded.emplace(CaseInsensitiveKey(MemberNameOf(child.filename())), name);
    if (!inserted) {
      walk.refusals->push_back(Quoted(name) + ": differs from " + Quoted(it->second) +
                               " only in letter case, which Windows does not tell apart");
    }
    const std::string nameRefusal = MemberNameRefusal(name);
    if (!nameRefusal.empty()) {
      walk.refusals->push_back(Quoted(name) + ": cannot be unpacked on Windows: " + nameRefusal);
      continue;
    }

    const std::filesystem::file_status status = std::filesystem::symlink_status(child, error);
    if (error) {
      walk.refusals->push_back(Quoted(name) + ": cannot be examined: " + error.message());
      continue;
    }
    TreeEntry entry{name, false, 0, child};
    if (std::filesystem::is_symlink(status)) {
      walk.refusals->push_back(Quoted(name) + ": is a symbolic link; the bootstrap unpacks only directories and regular files");
      continue;
    } else if (std::filesystem::is_directory(status)) {
      entry.isDirectory = true;
      entry.memberName += '/';
    } else if (std::filesystem::is_regular_file(status)) {
      entry.size = std::filesystem::file_size(child, error);
      if (error) {
        walk.refusals->push_back(Quoted(name) + ": cannot be examined: " + error.message());
        continue;
      }
      if (entry.size > kMaxFileSize) {
        walk.refusals->push_back(Quoted(name) + ": is " + std::to_string(entry.size) +
                                 " bytes; files of 4 GiB or more cannot be packed");
        continue;
      }
    } else {
      walk.refusals->push_back(Quoted(name) +
                               ": is a special file (device, pipe or socket); the bootstrap unpacks only directories and regular files");
      continue;
    }

    entry.identity = QueryFileIdentity(child, false);
    walk.tree->archiveSize += TarMemberSpan(entry.memberName, entry.size);
    if (entry.isDirectory) {
      walk.tree->entries.push_back(entry);
      WalkDirectory(walk, child, entry.memberName);
    } else {
      walk.tree->fileCount += 1;
      walk.tree->fileBytes += entry.size;
      walk.tree->entries.push_back(entry);
    }
  }
}

}  // namespace

bool ListRuntimeTree(const std::filesystem::path& root, RuntimeTree* tree, std::vector<std::string>* refusals) {
  *tree = RuntimeTree{{}, 0, 0, kTarEndMarkerSize};
  refusals->clear();
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) {
    refusals->push_back(Quoted(MemberNameOf(root)) + ": is not a directory");
    return false;
  }
  Walk walk{tree, refusals};
  WalkDirectory(walk, root, "");

  const bool hasInstaller = std::any_of(tree->entries.begin(), tree->entries.end(), [](const TreeEntry& entry) {
    return !entry.isDirectory && entry.memberName == kInstallerFileName;
  });
  if (!hasInstaller) {
    refusals->push_back(std::string("the tree has no regular file \"") + kInstallerFileName +
                        "\" at its root; the bootstrap starts that program");
  }
  if (tree->archiveSize > kMaxArchiveSize) {
    refusals->push_back("the archive would be " + std::to_string(tree->archiveSize) +
                        " bytes; the package holds at most 4 GiB - 1");
  }
  return refusals->empty();
}

}  // namespace quillmar
