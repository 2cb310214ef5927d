// Runs the unpacked installer and removes the runtime tree after it.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// Starts `installerPath` in `runtimeDirectory` with the bootstrap's argument tail, waits for it
// without a time limit and returns its exit code; when it cannot start, shows the launch-failure
// box and returns 2. The runtime tree is removed before either return.
std::uint32_t LaunchInstaller(const WideString& installerPath, const WideString& runtimeDirectory);

}  // namespace quillmar
