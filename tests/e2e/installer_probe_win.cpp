#include "tests/e2e/installer_probe.h"

#include <windows.h>

namespace quillmar {

std::string RawCommandLineUtf8() {
  const wchar_t* line = GetCommandLineW();
  int count = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), count, nullptr, nullptr);
  text.resize(static_cast<size_t>(count) - 1);
  return text;
}

bool SplashWindowExists() {
  return FindWindowW(L"QuillmarBootstrapSplash", nullptr) != nullptr;
}

std::filesystem::path OwnExecutablePath(const char*) {
  wchar_t path[32768];
  DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  return std::filesystem::path(std::wstring(path, length));
}

}  // namespace quillmar
