// Where the setup is and where it was started from, and handing both on to the installer.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

// The full path of the program's own file, any length: GetModuleFileNameW on the program's
// module with a buffer that grows until the path fits. POSIX: the target of /proc/self/exe
// with '\' separators. Empty when it cannot be learned.
WideString OwnProgramPath();

// The process's current directory: GetCurrentDirectoryW, asked for its length first. POSIX:
// getcwd with '\' separators. Empty when it cannot be learned.
WideString CurrentDirectory();

// Sets the environment variable `name` to `value` in this process, so every child started
// afterwards without an environment block of its own inherits it: SetEnvironmentVariableW.
// POSIX: setenv with UTF-8 (the value's '\' separators turned back into '/').
void SetInheritedEnvironmentVariable(const char16_t* name, const WideString& value);

}  // namespace quillmar
