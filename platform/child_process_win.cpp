#include "platform/child_process.h"

#include <windows.h>

#include <vector>

namespace quillmar {

bool StartChildProcess(const WideString& application, const WideString& commandLine,
                       const WideString& currentDirectory, ChildProcess* child, std::uint32_t* error) {
  // CreateProcessW may write into its command line, so it gets a buffer of its own.
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // The application and the current directory go in their plain form: the launch rule keeps
  // both below MAX_PATH, and the "\\?\" form of a longer one is not what CreateProcessW takes.
  BOOL ok = CreateProcessW(reinterpret_cast<const wchar_t*>(application.c_str()), buffer.data(), nullptr, nullptr,
                           FALSE, 0, nullptr, reinterpret_cast<const wchar_t*>(currentDirectory.c_str()), &startup,
                           &info);
  if (!ok) {
    *error = GetLastError();
    return false;
  }
  child->process = info.hProcess;
  child->thread = info.hThread;
  return true;
}

ChildEnd WaitForChildExit(ChildProcess child, std::uint32_t* exitCode) {
  CloseHandle(static_cast<HANDLE>(child.thread));
  HANDLE process = static_cast<HANDLE>(child.process);
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
    CloseHandle(process);
    return ChildEnd::kWaitFailed;
  }
  DWORD code = 0;
  BOOL known = GetExitCodeProcess(process, &code);
  CloseHandle(process);
  *exitCode = code;
  return known ? ChildEnd::kExited : ChildEnd::kExitCodeUnknown;
}

}  // namespace quillmar
