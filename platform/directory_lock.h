// Marks a runtime directory as in use by this process, for as long as the process holds it.
// The mark is a lock file beside the directory ("<directory>.lock"), so the directory itself
// holds exactly what was unpacked into it.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

using DirectoryLock = void*;  // null: not held

// Takes the lock of `directory`. Windows: CreateFileW of the lock file with share mode 0 and
// FILE_FLAG_DELETE_ON_CLOSE, so a second holder is refused and the file goes away with the
// handle, also when the process is killed. POSIX: an exclusive flock on the lock file.
// Null when another process holds it or the lock file cannot be made.
DirectoryLock TryLockDirectory(const WideString& directory);

// Gives the lock up and removes the lock file; nothing for null.
void ReleaseDirectoryLock(DirectoryLock lock);

}  // namespace quillmar
