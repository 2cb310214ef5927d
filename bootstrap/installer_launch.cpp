#include "bootstrap/installer_launch.h"

#include "bootstrap/boot_log.h"
#include "bootstrap/boot_log_lines.h"
#include "platform/dead_end.h"
#include "platform/decimal_text.h"
#include "platform/system_limits.h"
#include "platform/user_interface.h"
#include "texts/user_texts.h"

namespace quillmar {
namespace {

// The main thread's dead end once the installer has started. Nothing after the start requests
// memory; should anything still do so, the run ends as it would have: with the installer's own
// exit code, waited for first when its end is not known yet. The tree then goes with a later run.
[[noreturn]] void EndAfterLaunch(void* raw) {
  InstallerLaunch& launch = *static_cast<InstallerLaunch*>(raw);
  if (!launch.ended) {
    std::uint32_t exitCode = 0;
    launch.exitCode = WaitForChildExit(launch.child, &exitCode) == ChildEnd::kExited ? exitCode
                                                                                      : kInstallerEndUnknownExitCode;
    launch.ended = true;
  }
  EndProcess(static_cast<int>(launch.exitCode));
}

}  // namespace

std::uint32_t LaunchObstacle(const WideString& installerPath, const WideString& runtimeDirectory,
                             const WideString& commandLine) {
  bool fits = installerPath.size() < kMaxPath && runtimeDirectory.size() + 1 < kMaxPath &&
              commandLine.size() < kCommandLineLimit;
  return fits ? 0 : kErrorFilenameExceedsRange;
}

std::uint32_t RefuseLaunch(std::uint32_t error) {
  // "[error] launch failed (error N)", in a buffer of its own: the log takes fixed ASCII text.
  char line[64];
  std::size_t length = 0;
  for (std::size_t i = 0; kLogLaunchFailedPrefix[i] != '\0'; ++i) line[length++] = kLogLaunchFailedPrefix[i];
  length += WriteDecimal(error, line + length);
  for (std::size_t i = 0; kLogLaunchFailedSuffix[i] != '\0'; ++i) line[length++] = kLogLaunchFailedSuffix[i];
  line[length] = '\0';
  LogLine(line);
  LaunchFailureBuffer text;
  ShowErrorBox(BoxCaption(), LaunchFailureText(error, &text));
  return 2;
}

std::uint32_t LaunchInstaller(InstallerLaunch* launch) {
  launch->ended = false;
  launch->mayStillRun = false;
  launch->exitCode = 0;
  std::uint32_t error = 0;
  if (!StartChildProcess(launch->installerPath, launch->commandLine, launch->runtimeDirectory, launch->runtimeLock,
                         &launch->child, &error)) {
    // The launch-failure box carries the code; the log ends with "[boot] extract ok".
    ShowErrorBox(BoxCaption(), LaunchFailureText(error, &launch->failureText));
    return 2;
  }
  SetThreadDeadEnd(EndAfterLaunch, launch);
  LogLine(kLogCoreLaunched);
  std::uint32_t exitCode = 0;
  switch (WaitForChildExit(launch->child, &exitCode)) {
    case ChildEnd::kExited:
      launch->exitCode = exitCode;
      launch->ended = true;
      LogLine(kLogCoreExited);
      break;
    case ChildEnd::kWaitFailed:
      // The installer may still be running in its tree: the tree stays.
      launch->exitCode = kInstallerEndUnknownExitCode;
      launch->ended = true;
      launch->mayStillRun = true;
      LogLine(kLogInstallerWaitFailed);
      break;
    case ChildEnd::kExitCodeUnknown:
      launch->exitCode = kInstallerEndUnknownExitCode;
      launch->ended = true;
      LogLine(kLogCoreExited);
      LogLine(kLogInstallerExitCodeUnknown);
      break;
  }
  return launch->exitCode;
}

}  // namespace quillmar
