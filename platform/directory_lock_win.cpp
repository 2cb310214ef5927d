#include "platform/directory_lock.h"

#include <windows.h>

#include "platform/system_path_win.h"

namespace quillmar {

DirectoryLock TryLockDirectory(const WideString& directory) {
  HANDLE file = CreateFileW(ToSystemPath(directory + u".lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void ReleaseDirectoryLock(DirectoryLock lock) {
  if (lock != nullptr) CloseHandle(static_cast<HANDLE>(lock));
}

}  // namespace quillmar
