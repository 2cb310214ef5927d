// Removal of a whole directory tree, the runtime tree's at the end of a run and a stale one's
// before: portable code over the layer's directory walk (tree_node.h) that requests no memory.
#pragma once

#include "platform/text_conversion.h"

namespace quillmar {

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
