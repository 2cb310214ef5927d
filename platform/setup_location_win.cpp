#include "platform/setup_location.h"

#include <windows.h>

namespace quillmar {

WideString OwnProgramPath() {
  // A result that fills the whole buffer may have been cut: try again with twice the room. The
  // first buffer is small, so the longer paths that a long-path-aware system starts from take
  // the same way as any path beyond its 128 units.
  WideString path(128, u'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()), static_cast<DWORD>(path.size()));
    if (length == 0) return WideString();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 0x10000) return WideString();
    path.resize(path.size() * 2);
  }
}

WideString CurrentDirectory() {
  for (;;) {
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return WideString();
    WideString directory(needed, u'\0');
    DWORD length = GetCurrentDirectoryW(needed, reinterpret_cast<wchar_t*>(directory.data()));
    if (length == 0) return WideString();
    // The directory may have changed in between to a longer one: measure again.
    if (length < needed) {
      directory.resize(length);
      return directory;
    }
  }
}

void SetInheritedEnvironmentVariable(const char16_t* name, const WideString& value) {
  SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(name), reinterpret_cast<const wchar_t*>(value.c_str()));
}

}  // namespace quillmar
