// Test hook of the POSIX layer's window-system stand-in: a journal of what a run showed, in
// order, so that a test sees what the user would have seen (POSIX only).
#pragma once

namespace quillmar {

// From now on, each of these appends one line to `descriptor` (-1: no journal): "splash
// destroyed" (DestroyWindowHandle of a window), "box" (ShowErrorBox, before its text goes to
// stderr), "posted" (PostToWindowOrThread). Written with one write call each, requesting no
// memory, so a journal survives a run that ends its process.
void SetInterfaceJournalForTesting(int descriptor);

}  // namespace quillmar
