// Directory operations that the tar extractor and the driver need, on wide paths. None of them
// reports an error. (The extractor makes a member's wide name, archive/tar_extractor.cpp.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform_types.h"
#include "platform/text_conversion.h"

namespace quillmar {

// The lengths of the prefixes of `path` that CreateParentDirectories attempts, in order: every
// prefix of the directory part (all before the last '\' or '/') that ends just before a
// separator, then the directory part itself; each longer than the one before, never an empty
// prefix nor a drive designator ("C:") alone. Empty when `path` has no separator.
std::vector<size_t> DirectoryPrefixLengths(const WideString& path);

// Creates, shortest first, every directory on the way to the last component of `path`
// ('\' and '/' both separate), one attempt per DirectoryPrefixLengths entry. Failures are
// ignored: an attempt on a directory that exists fails harmlessly.
void CreateParentDirectories(const WideString& path);

// One pass of removal: deletes `directory` (no trailing separator) and everything under it,
// depth first, without recursion on the call stack. Every entry is opened inside its open parent
// and never through a link: links (also `directory` itself when it is one) are removed as links,
// their targets left alone; read-only entries are made writable first. A path that names a file
// is left alone. True when nothing of the tree is left (or there was none); what could not be
// deleted (a file another process holds, say) stays, with every directory above it. Requests no
// memory: its storage is fixed (what lies more than 16384 levels deep stays), and removals in
// one process take their turns.
bool TryRemoveTree(const WideString& directory);

// TryRemoveTree, and while something stays, again after short pauses (about 1.3 s in all), as a
// directory can stay in use for a moment by a process that is ending. Requests no memory.
void RemoveTree(const WideString& directory);

}  // namespace quillmar
