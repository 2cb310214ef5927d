#include "platform/tree_removal.h"

#include <atomic>
#include <cstring>

#include "platform/file_system.h"
#include "platform/pause.h"
#include "platform/tree_node.h"
#include "platform/zeroed_memory.h"

namespace quillmar {

namespace {

// Pauses between the passes of RemoveTree while a directory is still in use by a process that
// is ending (a console host whose current directory it was, a file still closing): about 1.3 s
// in all.
constexpr std::uint32_t kRetryPausesMs[] = {10, 20, 40, 80, 160, 320, 640};

// How deep a removal reaches, and how many bytes the names on the way down may take in all
// (the longest path Windows takes is 32767 UTF-16 units, so no deeper tree is made there). What
// lies deeper stays.
constexpr std::size_t kMaxRemovalDepth = 16384;
constexpr std::size_t kRemovalNameBytes = std::size_t{1} << 16;
// The outermost levels read their entries many at a time (one system call lists many); deeper
// ones, rare in a runtime tree, one at a time.
constexpr std::size_t kReadAheadLevels = 16;

// One directory of the tree being removed: held open while its entries go.
struct RemovalLevel {
  TreeNode node;           // the directory itself
  std::uint32_t nameStart; // its name in the level above: where it starts in the name store
  std::uint32_t nameSize;  // and how many bytes it has
};

// The removal's working storage, fixed, so that a removal requests no memory: the one at the
// end of a run comes after the installer's launch, when nothing may. Taken from the system's
// zeroed pages (not the heap) by the first removal of the process, which a run makes when it
// takes its runtime directory, and kept; one removal at a time uses it.
struct RemovalStorage {
  RemovalLevel levels[kMaxRemovalDepth];  // the open directories, outermost first
  unsigned char names[kRemovalNameBytes]; // the names of levels[1 ..], one after the other
  TreeReadAhead ahead[kReadAheadLevels];  // the entries read ahead of levels[0 .. kReadAheadLevels)
  TreeEntryName entry;                    // the entry just read
  TreeEntryName finished;                 // the name of a directory about to be deleted
};

RemovalStorage* g_removal = nullptr;
std::atomic_flag g_removalBusy = ATOMIC_FLAG_INIT;

bool RemoveWithStorage(const WideString& directory, RemovalStorage& storage) {
  TreeNode top;
  switch (OpenTreeRoot(directory, &top)) {
    case TreeRootOpen::kAbsent:
      return true;  // nothing there is nothing left
    case TreeRootOpen::kFailed:
      return false;  // something there that cannot be opened (in use by an ending process, say)
    case TreeRootOpen::kOpened:
      break;
  }
  if (top.kind == NodeKind::kFile) {
    CloseTreeNode(&top);  // not a tree: left as it is
    return true;
  }
  // A link at the tree's own place (planted where the runtime directory goes) goes as a link:
  // the directory it leads to is not ours to empty.
  if (top.kind == NodeKind::kLink) return DeleteTreeRoot(directory, &top);

  // Depth first with a stack of open levels instead of the call stack. Every entry is opened
  // relative to the open level that lists it and never through a link, so a directory swapped
  // for a link meanwhile is removed as that link. Each level's read position is the system's,
  // so entries go while their directory is being read.
  bool complete = true;
  std::size_t depth = 1;
  std::size_t namesUsed = 0;
  storage.levels[0] = RemovalLevel{top, 0, 0};
  storage.ahead[0].size = storage.ahead[0].offset = 0;
  while (depth > 0) {
    RemovalLevel& level = storage.levels[depth - 1];
    TreeRead read = depth <= kReadAheadLevels ? ReadNextTreeEntryAhead(level.node, &storage.ahead[depth - 1], &storage.entry)
                                              : ReadNextTreeEntry(level.node, &storage.entry);
    if (read == TreeRead::kEntry) {
      // Most entries are plain files, which go in one step; the rest are opened and classified.
      if (DeleteTreeEntryFile(level.node, storage.entry)) continue;
      TreeNode child;
      if (!OpenTreeEntry(level.node, storage.entry, &child)) {
        complete = false;
        continue;
      }
      if (child.kind != NodeKind::kDirectory) {
        if (!DeleteTreeEntry(level.node, storage.entry, &child)) complete = false;
        continue;
      }
      if (depth == kMaxRemovalDepth || storage.entry.size > kRemovalNameBytes - namesUsed) {
        CloseTreeNode(&child);  // deeper than the storage reaches: it stays
        complete = false;
        continue;
      }
      std::memcpy(storage.names + namesUsed, storage.entry.bytes, storage.entry.size);
      if (depth < kReadAheadLevels) storage.ahead[depth].size = storage.ahead[depth].offset = 0;
      storage.levels[depth++] =
          RemovalLevel{child, static_cast<std::uint32_t>(namesUsed), storage.entry.size};
      namesUsed += storage.entry.size;
      continue;
    }
    if (read == TreeRead::kFailed) complete = false;
    // Every entry of this level has been seen: the level itself goes (when it is empty now).
    RemovalLevel done = level;
    --depth;
    if (depth == 0) {
      if (!DeleteTreeRoot(directory, &done.node)) complete = false;
      continue;
    }
    storage.finished.size = done.nameSize;
    std::memcpy(storage.finished.bytes, storage.names + done.nameStart, done.nameSize);
    namesUsed = done.nameStart;
    if (!DeleteTreeEntry(storage.levels[depth - 1].node, storage.finished, &done.node)) complete = false;
  }
  return complete;
}

}  // namespace

bool TryRemoveTree(const WideString& directory) {
  while (g_removalBusy.test_and_set(std::memory_order_acquire)) PauseMilliseconds(1);
  if (g_removal == nullptr) g_removal = reinterpret_cast<RemovalStorage*>(AllocateZeroedBuffer(sizeof(RemovalStorage)));
  bool complete = g_removal != nullptr && RemoveWithStorage(directory, *g_removal);
  g_removalBusy.clear(std::memory_order_release);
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
