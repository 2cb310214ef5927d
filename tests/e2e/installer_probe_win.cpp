/*
 * Answers the test installer's questions through Win32 calls, turning wide strings into UTF-8 on
 * the way out. The splash check first finds the parent process in a snapshot, then looks through
 * the top-level windows for one of that process; the file walk recurses by hand over
 * extended-length paths.
 */
#include "tests/e2e/installer_probe.h"

#include <windows.h>

#include <cstring>
#include <sddl.h>
#include <tlhelp32.h>

#include <vector>

namespace quillmar {

namespace {

// The length -1 makes both calls count the terminator, so it is cut off at the end: "ab" gives a
// count of 3 and a result of 2 bytes.
std::string ToUtf8(const std::wstring& text) {
  int count = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), count, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(count) - 1);
  return narrow;
}

}  // namespace

std::string RawCommandLineUtf8() {
  return ToUtf8(GetCommandLineW());
}

bool EnvironmentUtf8(const char* name, std::string* value) {
  std::wstring wideName(name, name + std::strlen(name));
  // This size includes the terminator, so a variable set to nothing gives 1 and stays apart from
  // an unset one with 0; the second call returns the length without it.
  DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) return false;
  std::wstring text(needed, L'\0');
  DWORD length = GetEnvironmentVariableW(wideName.c_str(), text.data(), needed);
  text.resize(length);
  *value = ToUtf8(text.c_str());
  return true;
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
  // EnumWindows returns only after its last callback, so the address of the local `search` stays
  // valid throughout; an owner of 0 means no parent was found.
  if (search.owner != 0) EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void EndAbruptly(unsigned code) {
  TerminateProcess(GetCurrentProcess(), code);
  // Keeps the promise not to return should the call above come back.
  ExitProcess(code);
}

namespace {

void VisitBelow(const std::wstring& directory, const std::string& relative,
                const std::function<void(const std::string&, const std::filesystem::path&)>& visit) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((directory + L"\\*").c_str(), &data);
  // A directory that cannot be listed is passed over without a word to the caller.
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = data.cFileName;
    // Descending into "." would list the same directory again without end.
    if (name == L"." || name == L"..") continue;
    std::string child = relative.empty() ? ToUtf8(name) : relative + "/" + ToUtf8(name);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      VisitBelow(directory + L"\\" + name, child, visit);
    } else {
      visit(child, std::filesystem::path(directory + L"\\" + name));
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

void VisitFiles(const std::filesystem::path& root,
                const std::function<void(const std::string& relative, const std::filesystem::path& file)>& visit) {
  // The "\\?\" form lifts the 260-character limit for everything below.
  VisitBelow(L"\\\\?\\" + std::filesystem::absolute(root).wstring(), "", visit);
}

std::string DirectoryAccess(const std::filesystem::path& directory) {
  DWORD size = 0;
  // Called without a buffer only to learn the size; a size still 0 afterwards means failure and
  // yields "?".
  GetFileSecurityW(directory.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<unsigned char> descriptor(size);
  if (size == 0 || !GetFileSecurityW(directory.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) {
    return "?";
  }
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                            DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return "?";
  }
  std::string result = ToUtf8(text);
  // The converter allocates the string with LocalAlloc, so it is released here, after the copy
  // into `result`.
  LocalFree(text);
  return result;
}

std::filesystem::path OwnExecutablePath(const char*) {
  wchar_t path[32768];
  DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  return std::filesystem::path(std::wstring(path, length));
}

}  // namespace quillmar
