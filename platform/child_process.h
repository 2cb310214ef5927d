// Starting a child program and waiting for its end.
#pragma once

#include <cstdint>

#include "platform/directory_lock.h"
#include "platform/platform_types.h"

namespace quillmar {

struct ChildProcess {
  void* process;  // the child's process handle (POSIX: its pid)
  void* thread;   // the child's main thread handle (POSIX: unused)
};

// CreateProcessW(application, writable copy of commandLine, no security attributes, no handle
// inheritance, flags 0, the inherited environment, currentDirectory, zeroed STARTUPINFOW with
// only cb set). When `sharedLock` holds the mark, the child inherits that one handle and nothing
// else, so it holds the lock for its whole life: handle inheritance TRUE, flags
// EXTENDED_STARTUPINFO_PRESENT and a zeroed STARTUPINFOEXW whose attribute list holds only
// PROC_THREAD_ATTRIBUTE_HANDLE_LIST with that handle. POSIX: fork and exec of `application` with
// the arguments that the Windows rules split from `commandLine`, in `currentDirectory`; the lock's
// descriptor is the only one left open across the exec. On failure returns false with the
// system's error code (GetLastError; POSIX: errno mapped to the nearest Windows code).
bool StartChildProcess(const WideString& application, const WideString& commandLine,
                       const WideString& currentDirectory, DirectoryLock sharedLock, ChildProcess* child,
                       std::uint32_t* error);

// How the wait for a child ended.
enum class ChildEnd {
  kExited,           // the child ended and its exit code was read
  kWaitFailed,       // the wait itself failed: the child may still be running
  kExitCodeUnknown,  // the child ended, but its exit code could not be read
};

// Closes the thread handle, waits without a time limit (WaitForSingleObject, INFINITE), reads
// the exit code into `*exitCode` (GetExitCodeProcess) and closes the process handle. POSIX:
// waitpid; a child ended by a signal gives 128 plus the signal number. The test hooks of the
// POSIX layer can fail the wait or the query.
ChildEnd WaitForChildExit(ChildProcess child, std::uint32_t* exitCode);

}  // namespace quillmar
