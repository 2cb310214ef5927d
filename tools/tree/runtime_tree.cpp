#include "tools/tree/runtime_tree.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "tools/tree/case_key.h"
#include "tools/tree/identical_files.h"
#include "tools/tree/member_name_rules.h"
#include "tools/tree/name_display.h"
#include "tools/tree/tar_writer.h"

namespace quillmar {
namespace {

constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFull;  // the bootstrap reads sizes as 32-bit values

std::string MemberNameOf(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

std::string Quoted(const std::string& name) { return QuotedName(name); }

// A directory that the walk is inside, the root first.
struct Ancestor {
  FileIdentity identity;
  std::string name;  // its member name, "." for the root
};

struct Walk {
  RuntimeTree* tree;
  std::vector<std::string>* refusals;
  LinkTreatment links;
  std::vector<Ancestor> ancestors;  // the directories being listed, outermost first
};

// What a followed link leads to, in place of the link (`child` keeps the link's own name); an
// empty result when it is refused, the refusal added.
std::string FollowLink(Walk& walk, const std::string& name, TreeChild* child) {
  TreeChild target;
  std::string why;
  const LinkEnd end = FollowTreeLink(child->path, &target, &why);
  if (end == LinkEnd::kFound && target.kind == TreeNodeKind::kDirectory) {
    for (const Ancestor& ancestor : walk.ancestors) {
      if (ancestor.identity == target.identity) {
        const std::string holder = ancestor.name == "." ? "the runtime directory itself, which holds it"
                                                        : Quoted(ancestor.name) + ", a directory that holds it";
        return Quoted(name) + ": is a symbolic link to " + holder +
               ", so following it would never end: remove the link or let it lead elsewhere";
      }
    }
  }
  if (end == LinkEnd::kFound) {
    target.name = child->name;
    *child = target;
    return {};
  }
  std::error_code error;
  const std::filesystem::path written = std::filesystem::read_symlink(child->path, error);
  const std::string leadsTo = error ? "" : " to " + Quoted(MemberNameOf(written));
  switch (end) {
    case LinkEnd::kNothing:
      return Quoted(name) + ": is a symbolic link" + leadsTo + ", which leads to nothing: put its target in " +
             "place or remove the link";
    case LinkEnd::kLoop:
      return Quoted(name) + ": is a symbolic link" + leadsTo + " in a loop of links that never reaches a file: " +
             "remove the link or let it lead to a file or directory";
    case LinkEnd::kNotSymbolic:
      return Quoted(name) + ": is a link (reparse point) that is no symbolic link; --follow-links follows only " +
             "symbolic links: copy the link's target in its place";
    case LinkEnd::kUnknown:
    case LinkEnd::kFound:
      break;
  }
  return Quoted(name) + ": is a symbolic link whose target cannot be examined: " + why +
         "; make it readable for the packer";
}

void WalkDirectory(Walk& walk, const std::filesystem::path& directory, const std::string& prefix) {
  // Listed by the packer's own layer, which takes long paths on Windows and does not follow links.
  std::vector<TreeChild> listed;
  std::string listError;
  if (!ListTreeDirectory(directory, &listed, &listError)) {
    walk.refusals->push_back(Quoted(prefix.empty() ? "." : prefix) + ": cannot be listed: " + listError + "; make it readable for the packer");
    return;
  }
  std::sort(listed.begin(), listed.end(), [](const TreeChild& a, const TreeChild& b) {
    return MemberNameOf(a.name) < MemberNameOf(b.name);
  });

  // Windows file systems compare names by their simple uppercase, so two names that differ only
  // in letter case (Ä and ä as much as A and a) would land on one file.
  std::map<std::u16string, std::string> seenFolded;
  for (TreeChild& listedChild : listed) {
    const std::filesystem::path& child = listedChild.path;
    const std::string name = prefix + MemberNameOf(listedChild.name);
    const auto [it, inserted] = seenFolded.emplace(CaseInsensitiveKey(MemberNameOf(listedChild.name)), name);
    if (!inserted) {
      walk.refusals->push_back(Quoted(name) + ": differs from " + Quoted(it->second) +
                               " only in letter case, which Windows does not tell apart; rename one of the two");
    }
    const std::string nameRefusal = MemberNameRefusal(name);
    if (!nameRefusal.empty()) {
      walk.refusals->push_back(Quoted(name) + ": cannot be unpacked on Windows: " + nameRefusal +
                               "; rename it to a name Windows keeps as it is");
      continue;
    }

    if (listedChild.kind == TreeNodeKind::kLink && walk.links == LinkTreatment::kFollow) {
      const std::string refusal = FollowLink(walk, name, &listedChild);
      if (!refusal.empty()) {
        walk.refusals->push_back(refusal);
        continue;
      }
    }
    TreeEntry entry{name, false, 0, child, listedChild.identity, {}, false, 0};
    if (listedChild.kind == TreeNodeKind::kLink) {
      walk.refusals->push_back(Quoted(name) + ": is a symbolic link; the bootstrap unpacks only directories and regular "
                               "files: copy the link's target in its place (or pack with --follow-links)");
      continue;
    } else if (listedChild.kind == TreeNodeKind::kDirectory) {
      entry.isDirectory = true;
      entry.memberName += '/';
    } else if (listedChild.kind == TreeNodeKind::kRegular) {
      entry.size = listedChild.size;
      if (entry.size > kMaxFileSize) {
        walk.refusals->push_back(Quoted(name) + ": is " + std::to_string(entry.size) +
                                 " bytes; files of 4 GiB or more cannot be packed: split it into smaller files, "
                                 "or ship it beside the setup");
        continue;
      }
    } else {
      walk.refusals->push_back(Quoted(name) +
                               ": is a special file (device, pipe or socket); the bootstrap unpacks only directories "
                               "and regular files: remove it from the tree (the installer can make it when it runs)");
      continue;
    }

    walk.tree->archiveSize += TarMemberSpan(entry.memberName, entry.size);
    if (entry.isDirectory) {
      walk.tree->entries.push_back(entry);
      walk.ancestors.push_back({entry.identity, name});
      WalkDirectory(walk, child, entry.memberName);
      walk.ancestors.pop_back();
    } else {
      walk.tree->fileCount += 1;
      walk.tree->fileBytes += entry.size;
      walk.tree->entries.push_back(entry);
    }
  }
}

// Why the root holds no installer, and what to do: a name that differs only in letter case, a
// directory of that name, or the program found further down.
std::string MissingInstallerRefusal(const RuntimeTree& tree) {
  const std::string missing = std::string("the tree has no regular file \"") + kInstallerFileName +
                              "\" at its root; the bootstrap starts that program";
  const std::u16string key = CaseInsensitiveKey(kInstallerFileName);
  for (const TreeEntry& entry : tree.entries) {
    const std::string name = entry.isDirectory ? entry.memberName.substr(0, entry.memberName.size() - 1) : entry.memberName;
    if (!entry.isDirectory && name.find('/') == std::string::npos && name != kInstallerFileName &&
        CaseInsensitiveKey(name) == key) {
      return missing + ". " + Quoted(name) + " differs from it only in letter case: rename it to " + kInstallerFileName;
    }
  }
  for (const TreeEntry& entry : tree.entries) {
    if (entry.isDirectory && entry.memberName == std::string(kInstallerFileName) + "/") {
      return missing + ". " + Quoted(kInstallerFileName) + " is a directory: put the installer program there under that name";
    }
  }
  for (const TreeEntry& entry : tree.entries) {
    const std::size_t slash = entry.memberName.rfind('/');
    if (!entry.isDirectory && slash != std::string::npos &&
        CaseInsensitiveKey(entry.memberName.substr(slash + 1)) == key) {
      return missing + ". " + Quoted(entry.memberName) + " lies below the root: give the directory that holds it " +
             "as the runtime directory, or move it up";
    }
  }
  return missing + ": put the installer program there under that name";
}

// The few largest files of the tree, largest first, for the refusal of a tree too large.
std::string LargestFilesText(const RuntimeTree& tree) {
  constexpr std::size_t kShown = 5;
  std::vector<const TreeEntry*> files;
  for (const TreeEntry& entry : tree.entries) {
    if (!entry.isDirectory) files.push_back(&entry);
  }
  // Files of one size in member order.
  std::stable_sort(files.begin(), files.end(), [](const TreeEntry* a, const TreeEntry* b) { return a->size > b->size; });
  const std::size_t shown = std::min(kShown, files.size());
  std::string text;
  for (std::size_t i = 0; i < shown; ++i) {
    text += (i == 0 ? "; its largest files: " : ", ") + Quoted(files[i]->memberName) + " (" + std::to_string(files[i]->size) + " bytes)";
  }
  return text;
}

}  // namespace

bool ListRuntimeTree(const std::filesystem::path& root, RuntimeTree* tree, std::vector<std::string>* refusals,
                     LinkTreatment links) {
  *tree = RuntimeTree{{}, 0, 0, kTarEndMarkerSize, 0};
  refusals->clear();
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) {
    refusals->push_back(Quoted(MemberNameOf(root)) + ": is not a directory");
    return false;
  }
  Walk walk{tree, refusals, links, {{QueryFileIdentity(root, true), "."}}};
  WalkDirectory(walk, root, "");

  const bool hasInstaller = std::any_of(tree->entries.begin(), tree->entries.end(), [](const TreeEntry& entry) {
    return !entry.isDirectory && entry.memberName == kInstallerFileName;
  });
  if (!hasInstaller) refusals->push_back(MissingInstallerRefusal(*tree));
  // Files are read to find identical ones only in a tree that can be packed otherwise.
  if (refusals->empty()) StoreIdenticalFilesOnce(tree, refusals);
  if (tree->archiveSize > kMaxArchiveSize) {
    refusals->push_back("the archive would be " + std::to_string(tree->archiveSize) +
                        " bytes; the package holds at most 4 GiB - 1: leave large files out and ship them beside the setup" +
                        LargestFilesText(*tree));
  }
  return refusals->empty();
}

}  // namespace quillmar
