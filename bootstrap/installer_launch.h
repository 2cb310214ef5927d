// Runs the unpacked installer and waits for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/child_process.h"
#include "platform/directory_lock.h"
#include "platform/platform_types.h"
#include "texts/user_texts.h"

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

// The refusal before anything is unpacked: logs "[error] launch failed (error N)", shows the
// launch-failure box with `error` and returns 2.
std::uint32_t RefuseLaunch(std::uint32_t error);

// One launch of the installer. Everything it needs is made before the start, by the driver,
// which owns the record for the rest of the run: once the installer has started, nothing
// requests memory, and the main thread's dead end reads the record.
struct InstallerLaunch {
  const WideString& installerPath;      // the program, started as it is
  const WideString& runtimeDirectory;   // its current directory
  const WideString& commandLine;        // BuildInstallerCommandLine, built once and checked by LaunchObstacle
  DirectoryLock runtimeLock;            // handed to the installer, so the tree stays marked while it runs
  ChildProcess child;                   // the started installer
  bool ended;                           // its end is known: exitCode is what the run returns
  std::uint32_t exitCode;               // the installer's exit code, or kInstallerEndUnknownExitCode
  bool mayStillRun;                     // the wait failed: the installer may still run in its tree
  LaunchFailureBuffer failureText;       // the launch-failure box, formatted here
};

// Starts the installer of `launch`, waits for it without a time limit and returns its exit
// code. From the start on, the calling thread's dead end passes the installer's exit code on
// (after waiting for it, if need be), and nothing requests memory. When the start fails, shows
// the launch-failure box with the system's error code (no log line) and returns 2. When the
// installer's end cannot be learned, logs why and returns kInstallerEndUnknownExitCode;
// `mayStillRun` is then true if the wait itself failed, so the tree must stay. The tree is the
// driver's to remove.
std::uint32_t LaunchInstaller(InstallerLaunch* launch);

}  // namespace quillmar
