// The run of the bootstrap from start to exit code, on the main thread.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

// Splash, runtime directory, worker, message loop, outcome: returns the process exit code
// (1 when unpacking failed, 2 when the installer cannot start, 3 when it started but its end
// could not be learned, else the installer's own). The entry point's whole run.
//
// Sets the calling thread's dead end (dead_end.h) for the run, and the process-wide default:
// a heap request that fails on this thread before the installer's launch takes the splash
// down, writes "[error] out of memory", shows the unpack-failure box and ends the process with
// exit code 1 (the tree goes with a later run); after the launch nothing requests memory, and
// the installer's exit code is passed on in every case. The worker's own dead end ends only
// the worker, and the run takes the unpack-failure path.
int RunBootstrap(ModuleHandle module);

}  // namespace quillmar
