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

// GetCommandLineW: the raw command line as the process received it. POSIX: rebuilt from argv
// by the Windows quoting rules (see command_line.h), after SetPosixArguments.
WideString RawCommandLine();

// POSIX only: records argv for RawCommandLine. Not used on Windows.
void SetPosixArguments(int argc, char** argv);

}  // namespace quillmar
