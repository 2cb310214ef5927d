// Test installer for the round trip: copies the directory it was started in (the unpacked
// runtime tree) to the directory named by its first argument, writes its whole command line
// (UTF-8) to the file named by its second argument, and exits with 7.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "examples/demo-runtime/utf8_file_win.h"

namespace {

constexpr int kExitCode = 7;

bool CopyTree(const std::wstring& from, const std::wstring& to) {
  CreateDirectoryW(to.c_str(), nullptr);
  WIN32_FIND_DATAW found;
  HANDLE listing = FindFirstFileW((from + L"\\*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring source = from + L"\\" + name;
    const std::wstring target = to + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ok = CopyTree(source, target) && ok;
    } else {
      ok = CopyFileW(source.c_str(), target.c_str(), FALSE) != 0 && ok;
    }
  } while (FindNextFileW(listing, &found));
  FindClose(listing);
  return ok;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 3) return 3;
  wchar_t current[32768];
  const DWORD length = GetCurrentDirectoryW(32768, current);
  if (length == 0 || length >= 32768) return 4;
  // The copy must not include this program's own copy target.
  const bool copied = CopyTree(std::wstring(current, length), arguments[1]);
  quillmar::WriteUtf8File(arguments[2], GetCommandLineW());
  return copied ? kExitCode : 5;
}
