// The entries of a tree, opened one at a time relative to their open parent directory and never
// through a link: what removal needs to stay inside the tree, also while someone swaps a
// directory in it for a link. Windows: NtCreateFile relative to the parent's handle with
// FILE_OPEN_REPARSE_POINT, listing and deletion on the handles themselves; POSIX: openat with
// O_NOFOLLOW, unlinkat in the parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform_types.h"

namespace quillmar {

enum class NodeKind {
  kFile,       // anything that is neither a directory nor a link
  kDirectory,  // a real directory
  kLink,       // a symbolic link, junction or other reparse point, opened as itself
};

struct TreeNode {
  void* handle;             // the open entry (POSIX: a descriptor plus one); null when not open
  NodeKind kind;            // what the open entry is
  std::uint32_t attributes; // Windows: its attributes as opening read them (read-only among them); POSIX: 0
};

// Opens `path` itself; a link at `path` is opened as the link. False when nothing is there or it
// cannot be opened.
bool OpenTreeNode(const WideString& path, TreeNode* node);

// Opens the entry `name` (one component) of the open directory `parent`, a link as the link.
bool OpenTreeChild(const TreeNode& parent, const WideString& name, TreeNode* node);


// The names in the open directory, "." and ".." left out, as OpenTreeChild and DeleteTreeNode
// take them. POSIX: a name that is not valid UTF-8 keeps the very bytes the system gave, each
// byte outside a valid sequence carried as the unpaired surrogate U+DC80 + (byte - 0x80), which
// no valid name yields; OpenTreeChild and DeleteTreeNode give those bytes back. False when the
// directory cannot be read.
bool ListTreeDirectory(const TreeNode& directory, std::vector<WideString>* names);

// Deletes the open entry and closes it: a read-only attribute is cleared first, a link goes as
// itself, a directory only when it is empty. `parent` is the open directory that holds it, or
// null for an entry opened by OpenTreeNode; `name` is its name there (for null: its path).
// Windows: delete disposition on the entry's own handle; POSIX: unlinkat of `name` in `parent`.
bool DeleteTreeNode(const TreeNode* parent, const WideString& name, TreeNode* node);

// Closes the entry without deleting it.
void CloseTreeNode(TreeNode* node);

// Entry by entry, without the heap: what a removal uses that must request no memory (the one at
// the end of a run comes after the installer's launch). Names stay as the system gave them.

// The most bytes of one entry name: Windows 255 UTF-16 units, POSIX NAME_MAX bytes, with room.
constexpr std::size_t kTreeEntryNameCapacity = 1024;

// One entry's name in the system's own form: Windows UTF-16 units, POSIX the raw bytes.
struct TreeEntryName {
  std::uint32_t size;                                // bytes used
  alignas(8) unsigned char bytes[kTreeEntryNameCapacity];  // the name, no terminator
};

enum class TreeRootOpen {
  kOpened,   // `node` holds the entry at the path
  kAbsent,   // nothing is there (GetFileAttributesW; POSIX lstat finds nothing)
  kFailed,   // something is there that cannot be opened
};

// OpenTreeNode of `path` without requesting memory: the path is converted in storage of the
// call's own.
TreeRootOpen OpenTreeRoot(const WideString& path, TreeNode* node);

// Deletes the root entry opened by OpenTreeRoot and closes it (as DeleteTreeNode with a null
// parent), without requesting memory.
bool DeleteTreeRoot(const WideString& path, TreeNode* node);

enum class TreeRead {
  kEntry,   // `*name` holds the next entry
  kEnd,     // no entries are left
  kFailed,  // the directory cannot be read
};

// The next entry of the open directory, "." and ".." left out. The read position is the open
// directory's own, kept by the system between calls, so entries may be deleted meanwhile.
// Windows: NtQueryDirectoryFile with ReturnSingleEntry; POSIX: getdents64, then lseek to the
// position just after the entry taken.
TreeRead ReadNextTreeEntry(const TreeNode& directory, TreeEntryName* name);

// Entries read ahead from one open directory, so that one system call lists many of them. Its
// `size` and `offset` are 0 before the directory's first read.
constexpr std::size_t kTreeReadAheadBytes = 8192;
struct TreeReadAhead {
  alignas(8) unsigned char bytes[kTreeReadAheadBytes];  // the entries of the last read
  std::uint32_t size;                                   // bytes filled by it
  std::uint32_t offset;                                 // where the next entry starts; size: none left
};

// ReadNextTreeEntry that takes its entries from `ahead` while it holds some. Windows: one
// NtQueryDirectoryFile(FileNamesInformation) fills it with as many entries as fit; POSIX: the
// same as ReadNextTreeEntry, `ahead` unused. Requests no memory.
TreeRead ReadNextTreeEntryAhead(const TreeNode& directory, TreeReadAhead* ahead, TreeEntryName* name);

// OpenTreeChild of an entry that ReadNextTreeEntry gave, without requesting memory.
bool OpenTreeEntry(const TreeNode& parent, const TreeEntryName& name, TreeNode* node);

// DeleteTreeNode of an entry that ReadNextTreeEntry gave, without requesting memory.
bool DeleteTreeEntry(const TreeNode& parent, const TreeEntryName& name, TreeNode* node);

// Deletes the entry `name` that ReadNextTreeEntry gave in one step when it is no directory:
// Windows NtCreateFile(DELETE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE |
// FILE_OPEN_REPARSE_POINT) relative to the parent, then closed; POSIX unlinkat(parent, name, 0).
// A link goes as itself. False when the entry is a directory, is read-only (Windows), or
// anything else stops it; the caller then opens, classifies and deletes it step by step.
// Requests no memory.
bool DeleteTreeEntryFile(const TreeNode& parent, const TreeEntryName& name);

}  // namespace quillmar
