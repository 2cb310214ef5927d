#include "platform/child_process.h"

#include <windows.h>

#include <vector>

#include "platform/system_path_win.h"

namespace quillmar {

bool StartChildProcess(const WideString& application, const WideString& commandLine,
                       const WideString& currentDirectory, ChildProcess* child, std::uint32_t* error) {
  // CreateProcessW may write into its command line, so it gets a buffer of its own.
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // A long installer path goes in the form that lifts the length limit, as every other path does.
  std::wstring program = ToSystemPath(application);
  BOOL ok = CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr,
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

std::uint32_t WaitForChildExit(ChildProcess child) {
  CloseHandle(static_cast<HANDLE>(child.thread));
  WaitForSingleObject(static_cast<HANDLE>(child.process), INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(static_cast<HANDLE>(child.process), &exitCode);
  CloseHandle(static_cast<HANDLE>(child.process));
  return exitCode;
}

}  // namespace quillmar
