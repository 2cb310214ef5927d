/*
 * Fetches the temporary directory through a fixed stack buffer, writing `*out` only on success.
 */
#include "platform/temp_directory.h"

#include <windows.h>

namespace quillmar {

bool GetTempDirectory(WideString* out) {
  wchar_t buffer[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, buffer);
  // A path too long returns the size needed instead.
  if (length == 0 || length >= MAX_PATH) return false;
  *out = WideString(reinterpret_cast<const char16_t*>(buffer), length);
  return true;
}

}  // namespace quillmar
