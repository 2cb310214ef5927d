#include "platform/directory_lock.h"

#include <windows.h>

#include "platform/system_path_win.h"

namespace quillmar {
namespace {

// `value` as eight upper-case hexadecimal digits, as "%08lX" writes it (without the runtime's
// formatter, which would link a whole printf implementation into the stub).
std::wstring HexWord(DWORD value) {
  std::wstring digits(8, L'0');
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = L"0123456789ABCDEF"[value & 0xF];
  return digits;
}

}  // namespace

DirectoryLock TryLockDirectory(const WideString& directory) {
  size_t cut = directory.find_last_of(u"\\/");
  if (cut == WideString::npos || cut + 1 >= directory.size()) return {};
  WideString parent = directory.substr(0, cut);
  if (parent.size() == 2 && parent[1] == u':') parent += u'\\';
  HANDLE folder = CreateFileW(ToSystemPath(parent).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION identity;
  bool known = GetFileInformationByHandle(folder, &identity) != 0;
  CloseHandle(folder);
  if (!known) return {};

  // Global, so that runs of the same user in other sessions see the mark too.
  std::wstring name = L"Global\\QuillmarRuntime." + HexWord(identity.dwVolumeSerialNumber) + L"." +
                     HexWord(identity.nFileIndexHigh) + HexWord(identity.nFileIndexLow) + L".";
  name.append(reinterpret_cast<const wchar_t*>(directory.c_str()) + cut + 1);
  if (name.size() >= MAX_PATH) return {};
  HANDLE mark = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  if (mark == nullptr) return {};  // held by a holder whose object we may not open
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mark);
    return {};
  }
  return DirectoryLock(mark);
}

void ReleaseDirectoryLock(DirectoryLock lock) {
  if (lock) CloseHandle(static_cast<HANDLE>(lock.value));
}

}  // namespace quillmar
