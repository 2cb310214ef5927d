/*
 * Reads the flags of the process's window station. The handle from GetProcessWindowStation is
 * borrowed and must not be closed.
 */
#include "platform/window_station.h"

#include <windows.h>

namespace quillmar {

bool ProcessHasVisibleDesktop() {
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr) return true;
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), &needed)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace quillmar
