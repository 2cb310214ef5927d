// The program's arguments as the POSIX layer's stand-in for the raw command line. POSIX only:
// on Windows the system keeps the command line itself.
#pragma once

namespace quillmar {

// Records argv; RawCommandLine (process_info.h) rebuilds the command line from it.
void SetPosixArguments(int argc, char** argv);

}  // namespace quillmar
