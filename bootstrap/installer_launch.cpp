#include "bootstrap/installer_launch.h"

#include "bootstrap/argument_tail.h"
#include "bootstrap/boot_log.h"
#include "platform/child_process.h"
#include "platform/decimal_text.h"
#include "platform/system_limits.h"
#include "platform/user_interface.h"
#include "texts/user_texts.h"

namespace quillmar {
namespace {

// "[error] launch failed (error N)", in a buffer of its own: the log takes fixed ASCII text.
void LogLaunchFailure(std::uint32_t error) {
  char line[64] = "[error] launch failed (error ";
  size_t length = sizeof("[error] launch failed (error ") - 1;
  for (char16_t digit : DecimalText(error)) line[length++] = static_cast<char>(digit);
  line[length++] = ')';
  line[length] = '\0';
  LogLine(line);
}

}  // namespace

std::uint32_t LaunchObstacle(const WideString& installerPath, const WideString& runtimeDirectory,
                             const WideString& commandLine) {
  bool fits = installerPath.size() < kMaxPath && runtimeDirectory.size() + 1 < kMaxPath &&
              commandLine.size() < kCommandLineLimit;
  return fits ? 0 : kErrorFilenameExceedsRange;
}

std::uint32_t FailLaunch(std::uint32_t error) {
  LogLaunchFailure(error);
  LaunchFailureBuffer text;
  ShowErrorBox(BoxCaption(), LaunchFailureText(error, &text));
  return 2;
}

std::uint32_t LaunchInstaller(const WideString& installerPath, const WideString& runtimeDirectory,
                              DirectoryLock runtimeLock, bool* mayStillRun) {
  *mayStillRun = false;
  WideString commandLine = BuildInstallerCommandLine(installerPath, GetArgumentTail());
  // A line or path the system would refuse, or cut, is not handed to it.
  std::uint32_t error = LaunchObstacle(installerPath, runtimeDirectory, commandLine);
  ChildProcess child{nullptr, nullptr};
  if (error != 0 || !StartChildProcess(installerPath, commandLine, runtimeDirectory, runtimeLock, &child, &error)) {
    return FailLaunch(error);
  }
  LogLine("[boot] core launched");
  std::uint32_t exitCode = 0;
  switch (WaitForChildExit(child, &exitCode)) {
    case ChildEnd::kExited:
      break;
    case ChildEnd::kWaitFailed:
      // The installer may still be running in its tree: the tree stays.
      LogLine("[error] installer wait failed");
      *mayStillRun = true;
      return kInstallerEndUnknownExitCode;
    case ChildEnd::kExitCodeUnknown:
      LogLine("[boot] core exited");
      LogLine("[error] installer exit code unknown");
      return kInstallerEndUnknownExitCode;
  }
  LogLine("[boot] core exited");
  return exitCode;
}

}  // namespace quillmar
