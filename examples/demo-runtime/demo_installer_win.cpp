// The demo installer: shows, in Chinese, the command line and the directory it received and the
// files it finds there (the files of a directory that holds many as their count and size), then
// exits with 0. For unattended runs the environment variable QUILLMAR_DEMO_AUTOCLOSE_MS presses
// OK on its box after that many milliseconds, and QUILLMAR_DEMO_REPORT names a file that
// receives the box's text in UTF-8.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "examples/demo-runtime/utf8_file_win.h"

namespace {

constexpr wchar_t kCaption[] = L"Quillmar 演示安装程序";

std::wstring EnvironmentValue(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// The command line without the program's own name, as the bootstrap passed it on.
std::wstring ArgumentTail(const wchar_t* commandLine) {
  const wchar_t* p = commandLine;
  if (*p == L'"') {
    ++p;
    while (*p != L'\0' && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != L'\0' && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

// A directory with more files than this shows their count and size instead of one line each.
constexpr std::size_t kListedFilesPerDirectory = 8;

// Lists `directory` and below, one indented line per entry; the files of a directory that holds
// many are summed up in one line.
void ListFiles(const std::wstring& directory, const std::wstring& indent, std::wstring* text) {
  WIN32_FIND_DATAW found;
  HANDLE listing = FindFirstFileW((directory + L"\\*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> subdirectories;
  std::vector<std::pair<std::wstring, DWORD>> files;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      subdirectories.push_back(name);
    } else {
      files.emplace_back(name, found.nFileSizeLow);
    }
  } while (FindNextFileW(listing, &found));
  FindClose(listing);
  if (files.size() > kListedFilesPerDirectory) {
    unsigned long long bytes = 0;
    for (const auto& file : files) bytes += file.second;
    *text += indent + std::to_wstring(files.size()) + L" 个文件（共 " + std::to_wstring(bytes) + L" 字节）\n";
  } else {
    for (const auto& [name, size] : files) *text += indent + name + L"（" + std::to_wstring(size) + L" 字节）\n";
  }
  for (const std::wstring& name : subdirectories) {
    *text += indent + name + L"\\\n";
    ListFiles(directory + L"\\" + name, indent + L"    ", text);
  }
}

std::wstring DescribeRun() {
  const wchar_t* commandLine = GetCommandLineW();
  std::wstring text = L"演示安装程序已由引导程序启动。\n\n";
  text += L"收到的参数：" + ArgumentTail(commandLine) + L"\n";
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
  for (int i = 1; arguments != nullptr && i < count; ++i) {
    text += L"    参数 " + std::to_wstring(i) + L"：「" + arguments[i] + L"」\n";
  }
  if (arguments != nullptr) LocalFree(arguments);
  wchar_t directory[MAX_PATH * 4];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, directory);
  const std::wstring current(directory, length < MAX_PATH * 4 ? length : 0);
  text += L"\n当前目录：" + current + L"\n\n目录中的文件：\n";
  ListFiles(current, L"    ", &text);
  text += L"\n点击“确定”结束，退出码为 0。";
  return text;
}

struct AutoClose {
  DWORD threadId;  // the thread that owns the message box
  DWORD delay;     // milliseconds before OK is pressed
};

BOOL CALLBACK FindMessageBox(HWND window, LPARAM result) {
  wchar_t className[16];
  if (GetClassNameW(window, className, 16) > 0 && lstrcmpW(className, L"#32770") == 0) {
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI PressOkLater(void* parameter) {
  const AutoClose* autoClose = static_cast<const AutoClose*>(parameter);
  Sleep(autoClose->delay);
  for (int attempt = 0; attempt < 100; ++attempt) {
    HWND box = nullptr;
    EnumThreadWindows(autoClose->threadId, FindMessageBox, reinterpret_cast<LPARAM>(&box));
    if (box != nullptr) {
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(100);
  }
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring text = DescribeRun();
  const std::wstring report = EnvironmentValue(L"QUILLMAR_DEMO_REPORT");
  if (!report.empty()) quillmar::WriteUtf8File(report, text);
  const std::wstring delay = EnvironmentValue(L"QUILLMAR_DEMO_AUTOCLOSE_MS");
  AutoClose autoClose{GetCurrentThreadId(), static_cast<DWORD>(delay.empty() ? 0 : _wtoi(delay.c_str()))};
  if (!delay.empty()) {
    HANDLE thread = CreateThread(nullptr, 0, PressOkLater, &autoClose, 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
  }
  MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONINFORMATION);
  return 0;
}
