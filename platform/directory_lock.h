// Marks a runtime directory as in use for as long as this process, or a child it hands the mark
// to, lives. The mark is a named kernel object (POSIX: an abstract socket address), so taking
// it creates, opens or deletes no file: nothing planted at any name in the temporary directory
// is touched. The name is made from the identity of the directory's parent (volume and file id,
// so every spelling of the temporary directory gives the same name) and the directory's own
// name. The mark goes away with its last holder, also when that holder is killed.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

using DirectoryLock = Handle<struct DirectoryLockKind>;  // empty: not held

// Takes the mark of `directory` (an absolute path, no trailing separator; it need not exist, its
// parent must). Windows: CreateEventW on "Global\QuillmarRuntime.<volume>.<file id>.<name>",
// refused when the event exists already (or belongs to a more privileged holder). POSIX: bind of
// an abstract Unix socket address made the same way. Empty when another process holds it or the
// mark cannot be made.
DirectoryLock TryLockDirectory(const WideString& directory);

// Gives this process's hold up; a child that was handed the mark keeps it. Nothing for an empty lock.
void ReleaseDirectoryLock(DirectoryLock lock);

}  // namespace quillmar
