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
  // The generic form separates directories with '/' on Windows too, as member names do.
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

struct Walk {
  RuntimeTree* tree;
  std::vector<std::string>* refusals;
};

void WalkDirectory(Walk& walk, const std::filesystem::path& directory, const std::string& prefix) {
  // Listed by the packer's own layer, which takes long paths on Windows and does not follow links.
  std::vector<TreeChild> listed;
  std::string listError;
  if (!ListTreeDirectory(directory, &listed, &listError)) {
    walk.refusals->push_back(Quoted(prefix.empty() ? "." : prefix) + ": cannot be listed: " + listError);
    return;
  }
  std::sort(listed.begin(), listed.end(), [](const TreeChild& a, const TreeChild& b) {
    return MemberNameOf(a.name) < MemberNameOf(b.name);
  });

  // Windows file systems compare names by their simple uppercase, so two names that differ only
  // in letter case (Ä and ä as much as A and a) would land on one file.
  std::map<std::u16string, std::string> seenFolded;
  for (const TreeChild& listedChild : listed) {
    const std::filesystem::path& child = listedChild.path;
    const std::string name = prefix + MemberNameOf(listedChild.name);
    const auto [it, inserted] = seenFolded.emplace(CaseInsensitiveKey(MemberNameOf(listedChild.name)), name);
    if (!inserted) {
      walk.refusals->push_back(Quoted(name) + ": differs from " + Quoted(it->second) +
                               " only in letter case, which Windows does not tell apart");
    }
    const std::string nameRefusal = MemberNameRefusal(name);
    if (!nameRefusal.empty()) {
      walk.refusals->push_back(Quoted(name) + ": cannot be unpacked on Windows: " + nameRefusal);
      continue;
    }

    TreeEntry entry{name, false, 0, child, listedChild.identity};
    if (listedChild.kind == TreeNodeKind::kLink) {
      walk.refusals->push_back(Quoted(name) + ": is a symbolic link; the bootstrap unpacks only directories and regular files");
      continue;
    } else if (listedChild.kind == TreeNodeKind::kDirectory) {
      entry.isDirectory = true;
      entry.memberName += '/';
    } else if (listedChild.kind == TreeNodeKind::kRegular) {
      entry.size = listedChild.size;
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
