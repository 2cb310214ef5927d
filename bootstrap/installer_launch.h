// Runs the unpacked installer and waits for it.
#pragma once

#include <cstdint>

#include "platform/directory_lock.h"
#include "platform/platform_types.h"

namespace quillmar {

// Starts `installerPath` in `runtimeDirectory` with the bootstrap's argument tail, handing it
// `runtimeLock` so that the tree stays marked as in use while the installer runs, also when this
// process dies; waits for it without a time limit and returns its exit code. When it cannot
// start, shows the launch-failure box and returns 2. The tree is the driver's to remove.
std::uint32_t LaunchInstaller(const WideString& installerPath, const WideString& runtimeDirectory,
                              DirectoryLock runtimeLock);

}  // namespace quillmar
