// The run of the bootstrap from start to exit code, on the main thread.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

// Splash, runtime directory, worker, message loop, outcome: returns the process exit code
// (1 when unpacking failed, 2 when the installer cannot start, else the installer's own).
int RunBootstrap(ModuleHandle module);

}  // namespace quillmar
