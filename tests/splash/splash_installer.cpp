// Test-side installer for packages of the splash tests: it reports through its exit code
// whether the bootstrap that started it still shows its splash. 0: no splash window of the
// parent process exists; 7: one does; 8: the parent process cannot be found.
#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>

namespace {

DWORD ParentProcessId() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  DWORD self = GetCurrentProcessId();
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  CloseHandle(snapshot);
  return parent;
}

struct Search {
  DWORD process;
  bool found;
};

BOOL CALLBACK MatchSplash(HWND window, LPARAM argument) {
  auto* search = reinterpret_cast<Search*>(argument);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == search->process && std::wcscmp(name, L"QuillmarBootstrapSplash") == 0) search->found = true;
  return !search->found;
}

}  // namespace

int wmain() {
  Search search{ParentProcessId(), false};
  if (search.process == 0) return 8;
  EnumWindows(MatchSplash, reinterpret_cast<LPARAM>(&search));
  return search.found ? 7 : 0;
}
