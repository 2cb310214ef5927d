// Runs the unpacked installer and removes the runtime tree after it.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// The caption of every box the bootstrap shows.
inline const char16_t kBoxCaption[] = u"QUILLMAR 部署协议";

// The exit code of a run whose installer started but whose end could not be learned: the wait
// for it failed (it may still be running, so its tree stays), or its exit code could not be read.
constexpr std::uint32_t kInstallerEndUnknownExitCode = 3;

// The system error that starting `installerPath` in `runtimeDirectory` with `commandLine` would
// meet, found before the start is tried; 0 when there is none. The installer path and the
// current directory must fit MAX_PATH in their plain form (the current directory with room for
// the separator the system adds), and the command line CreateProcessW's 32767 units with its
// terminator; otherwise ERROR_FILENAME_EXCED_RANGE.
std::uint32_t LaunchObstacle(const WideString& installerPath, const WideString& runtimeDirectory,
                             const WideString& commandLine);

// The launch-failure path: logs "[error] launch failed (error N)", shows the launch-failure box
// with `error`, removes the runtime tree and returns 2.
std::uint32_t FailLaunch(std::uint32_t error, const WideString& runtimeDirectory);

// Starts `installerPath` in `runtimeDirectory` with the bootstrap's argument tail, waits for it
// without a time limit and returns its exit code; when it cannot start, takes FailLaunch. The
// runtime tree is removed before either return. When its end cannot be learned, logs why and
// returns kInstallerEndUnknownExitCode, removing the tree only when the installer has ended.
std::uint32_t LaunchInstaller(const WideString& installerPath, const WideString& runtimeDirectory);

}  // namespace quillmar
