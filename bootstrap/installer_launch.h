// Runs the unpacked installer and waits for it.
#pragma once

#include <cstdint>

#include "platform/directory_lock.h"
#include "platform/platform_types.h"

namespace quillmar {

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
// with `error` and returns 2.
std::uint32_t FailLaunch(std::uint32_t error);

// Starts `installerPath` in `runtimeDirectory` with the bootstrap's argument tail, handing it
// `runtimeLock` so that the tree stays marked as in use while the installer runs, also when this
// process dies; waits for it without a time limit and returns its exit code. When it cannot
// start, takes FailLaunch. When its end cannot be learned, logs why and returns
// kInstallerEndUnknownExitCode; `*mayStillRun` is then true if the wait itself failed, so the
// tree must stay. The tree is the driver's to remove.
std::uint32_t LaunchInstaller(const WideString& installerPath, const WideString& runtimeDirectory,
                              DirectoryLock runtimeLock, bool* mayStillRun);

}  // namespace quillmar
