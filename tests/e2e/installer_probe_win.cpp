#include "tests/e2e/installer_probe.h"

#include <windows.h>
#include <tlhelp32.h>

namespace quillmar {

std::string RawCommandLineUtf8() {
  const wchar_t* line = GetCommandLineW();
  int count = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), count, nullptr, nullptr);
  text.resize(static_cast<size_t>(count) - 1);
  return text;
}

namespace {

DWORD ParentProcessId() {
  DWORD self = GetCurrentProcessId();
  DWORD parent = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  CloseHandle(snapshot);
  return parent;
}

struct SplashSearch {
  DWORD owner;  // the process whose splash is looked for
  bool found;   // a window of the splash class belongs to it
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<SplashSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (owner == search->owner && wcscmp(className, L"QuillmarBootstrapSplash") == 0) search->found = true;
  return TRUE;
}

}  // namespace

bool SplashWindowExists() {
  // Only the splash of the bootstrap that started this program counts: other runs may be on
  // the same desktop at the same time.
  SplashSearch search{ParentProcessId(), false};
  if (search.owner != 0) EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void EndAbruptly(unsigned code) {
  TerminateProcess(GetCurrentProcess(), code);
  ExitProcess(code);
}

std::filesystem::path LongPathForm(const std::filesystem::path& directory) {
  return std::filesystem::path(L"\\\\?\\" + std::filesystem::absolute(directory).wstring());
}

std::filesystem::path OwnExecutablePath(const char*) {
  wchar_t path[32768];
  DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  return std::filesystem::path(std::wstring(path, length));
}

}  // namespace quillmar
