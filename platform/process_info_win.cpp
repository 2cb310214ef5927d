#include "platform/process_info.h"

#include <windows.h>

#include <bit>

namespace quillmar {

std::uint32_t CurrentProcessId() {
  return GetCurrentProcessId();
}

bool ProcessIsElevated() {
  HANDLE token = nullptr;
  // Failure to open or query the token reads as not elevated, so callers cannot tell an error from
  // a plain no.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) != 0 &&
                  elevation.TokenIsElevated != 0;
  CloseHandle(token);
  return elevated;
}

std::uint32_t ProcessorCount() {
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
    return static_cast<std::uint32_t>(std::popcount(static_cast<std::uint64_t>(processMask)));
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

WideString RawCommandLine() {
  return WideString(reinterpret_cast<const char16_t*>(GetCommandLineW()));
}

}  // namespace quillmar
