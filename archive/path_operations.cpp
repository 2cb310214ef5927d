#include "archive/path_operations.h"

#include "platform/directory_prefixes.h"
#include "platform/file_system.h"
#include "platform/pause.h"
#include "platform/tree_node.h"

namespace quillmar {

std::vector<size_t> DirectoryPrefixLengths(const WideString& path) {
  std::vector<size_t> lengths;
  ForEachDirectoryPrefix(path.data(), path.size(), 0, [&lengths](size_t end) { lengths.push_back(end); });
  return lengths;
}

void CreateParentDirectories(const WideString& path) {
  for (size_t length : DirectoryPrefixLengths(path)) MakeDirectory(path.substr(0, length));
}

namespace {

// One directory of the tree being removed: held open while its entries go.
struct OpenLevel {
  TreeNode node;                     // the directory itself
  WideString name;                   // its name in the level above (the top: its path)
  std::vector<WideString> entries;   // what it held when it was listed
  size_t next;                       // the entry to handle next
};

// Pauses between the passes of RemoveTree while a directory is still in use by a process that
// is ending (a console host whose current directory it was, a file still closing): about 1.3 s
// in all.
constexpr std::uint32_t kRetryPausesMs[] = {10, 20, 40, 80, 160, 320, 640};

}  // namespace

bool TryRemoveTree(const WideString& directory) {
  TreeNode top;
  // Nothing there is nothing left; something there that cannot be opened (in use as an ending
  // process's current directory, say) is something left.
  if (!OpenTreeNode(directory, &top)) return !IsDirectory(directory) && !IsLink(directory);
  if (top.kind == NodeKind::kFile) {
    CloseTreeNode(&top);  // not a tree: left as it is
    return true;
  }
  // A link at the tree's own place (planted where the runtime directory goes) goes as a link:
  // the directory it leads to is not ours to empty.
  if (top.kind == NodeKind::kLink) return DeleteTreeNode(nullptr, directory, &top);

  // Depth first with a stack of open levels instead of the call stack, so depth costs heap, not
  // stack. Every entry is opened relative to the open level that lists it and never through a
  // link, so a directory swapped for a link meanwhile is removed as that link.
  bool complete = true;
  std::vector<OpenLevel> levels;
  levels.push_back(OpenLevel{top, directory, {}, 0});
  if (!ListTreeDirectory(levels.back().node, &levels.back().entries)) complete = false;
  while (!levels.empty()) {
    OpenLevel& level = levels.back();
    if (level.next < level.entries.size()) {
      WideString name = level.entries[level.next++];
      // Most entries are plain files, which go in one step; the rest are opened and classified.
      if (DeleteTreeChildFile(level.node, name)) continue;
      TreeNode child;
      if (!OpenTreeChild(level.node, name, &child)) {
        complete = false;
        continue;
      }
      if (child.kind == NodeKind::kDirectory) {
        std::vector<WideString> entries;
        if (!ListTreeDirectory(child, &entries)) complete = false;
        levels.push_back(OpenLevel{child, name, std::move(entries), 0});
      } else if (!DeleteTreeNode(&level.node, name, &child)) {
        complete = false;
      }
      continue;
    }
    OpenLevel done = std::move(levels.back());
    levels.pop_back();
    const TreeNode* parent = levels.empty() ? nullptr : &levels.back().node;
    if (!DeleteTreeNode(parent, done.name, &done.node)) complete = false;
  }
  return complete;
}

void RemoveTree(const WideString& directory) {
  for (std::uint32_t pause : kRetryPausesMs) {
    if (TryRemoveTree(directory)) return;
    PauseMilliseconds(pause);
  }
  TryRemoveTree(directory);
}

}  // namespace quillmar
