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

// The processors the process may run on: Windows GetSystemInfo's dwNumberOfProcessors; POSIX
// sysconf(_SC_NPROCESSORS_ONLN), or what SetProcessorCountForTesting set. At least 1.
std::uint32_t ProcessorCount();

// GetCommandLineW: the raw command line as the process received it. POSIX: rebuilt from argv
// by the Windows quoting rules (see command_line.h), from the arguments that
// process_arguments_posix.h records.
WideString RawCommandLine();

}  // namespace quillmar
