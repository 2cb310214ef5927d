// Where the setup is and where it was started from, handed on to the programs it starts.
#pragma once

namespace quillmar {

// Sets the environment variable `name` to the full path of the program's own file, of any
// length, so every child started afterwards without an environment block of its own inherits
// it: GetModuleFileNameW on the program's module with a buffer that doubles from 128 units until
// the path fits, then SetEnvironmentVariableW. POSIX: the target of /proc/self/exe with setenv.
// A path that cannot be learned sets the variable empty.
void PublishOwnProgramPath(const char16_t* name);

// The same for the process's current directory: GetCurrentDirectoryW, asked for its length
// first (the bootstrap changes its directory nowhere). POSIX: getcwd.
void PublishCurrentDirectory(const char16_t* name);

}  // namespace quillmar
