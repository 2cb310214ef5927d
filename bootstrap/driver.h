// The run of the bootstrap from start to exit code, on the main thread.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

// Splash, runtime directory, worker, message loop, outcome: returns the process exit code
// (1 when unpacking failed, 2 when the installer cannot start, 3 when it started but its end
// could not be learned, else the installer's own).
int RunBootstrap(ModuleHandle module);

// RunBootstrap as the entry point runs it. A heap request that fails on the main thread ends the
// run where it was made, with "[error] out of memory", the unpack-failure box and exit code 1;
// a tree already made then stays for a later run to remove.
int RunBootstrapFromEntry(ModuleHandle module);

}  // namespace quillmar
