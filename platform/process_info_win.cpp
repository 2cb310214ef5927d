#include "platform/process_info.h"

#include <windows.h>

namespace quillmar {

std::uint32_t CurrentProcessId() {
  return GetCurrentProcessId();
}

WideString RawCommandLine() {
  return WideString(reinterpret_cast<const char16_t*>(GetCommandLineW()));
}

}  // namespace quillmar
