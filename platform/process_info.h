// Facts about the running process.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// GetCurrentProcessId; POSIX getpid.
std::uint32_t CurrentProcessId();

// Whether the process runs elevated (Windows: TokenElevation of its own token; POSIX: what
// SetElevatedForTesting set, false by default).
bool ProcessIsElevated();

// The processors the process may run on: Windows the bits of GetProcessAffinityMask's process
// mask (GetSystemInfo's dwNumberOfProcessors when the call fails or the mask is empty, as for a
// process with threads in several processor groups); POSIX CPU_COUNT of sched_getaffinity
// (sysconf(_SC_NPROCESSORS_ONLN) when that fails), or what SetProcessorCountForTesting set. At
// least 1.
std::uint32_t ProcessorCount();

// GetCommandLineW: the raw command line as the process received it. POSIX: rebuilt from argv
// by the Windows quoting rules (see command_line.h), from the arguments that
// process_arguments_posix.h records.
WideString RawCommandLine();

}  // namespace quillmar
