#include "platform/child_process.h"

#include <windows.h>

#include <vector>

namespace quillmar {

bool StartChildProcess(const WideString& application, const WideString& commandLine,
                       const WideString& currentDirectory, DirectoryLock sharedLock, ChildProcess* child,
                       std::uint32_t* error) {
  // CreateProcessW may write into its command line, so it gets a buffer of its own.
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof(STARTUPINFOW);
  BOOL inherit = FALSE;
  DWORD flags = 0;
  // The lock goes to the child as its only inherited handle: the child then holds it as long as
  // it runs, also when this process is killed, and gets none of this process's other handles.
  HANDLE shared = static_cast<HANDLE>(sharedLock.value);
  std::vector<unsigned char> attributes;
  if (shared != nullptr) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.resize(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)) {
      *error = GetLastError();
      return false;
    }
    if (!UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &shared,
                                   sizeof(shared), nullptr, nullptr) ||
        !SetHandleInformation(shared, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
      *error = GetLastError();
      DeleteProcThreadAttributeList(startup.lpAttributeList);
      return false;
    }
    startup.StartupInfo.cb = sizeof(startup);
    inherit = TRUE;
    flags = EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION info = {};
  // The application and the current directory go in their plain form: the launch rule keeps
  // both below MAX_PATH, and the "\\?\" form of a longer one is not what CreateProcessW takes.
  BOOL ok = CreateProcessW(reinterpret_cast<const wchar_t*>(application.c_str()), buffer.data(), nullptr, nullptr,
                           inherit, flags, nullptr, reinterpret_cast<const wchar_t*>(currentDirectory.c_str()),
                           &startup.StartupInfo, &info);
  DWORD failure = ok ? 0 : GetLastError();
  if (shared != nullptr) {
    SetHandleInformation(shared, HANDLE_FLAG_INHERIT, 0);
    DeleteProcThreadAttributeList(startup.lpAttributeList);
  }
  if (!ok) {
    *error = failure;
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
