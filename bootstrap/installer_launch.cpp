#include "bootstrap/installer_launch.h"

#include "bootstrap/argument_tail.h"
#include "bootstrap/boot_log.h"
#include "bootstrap/user_texts.h"
#include "platform/child_process.h"
#include "platform/decimal_text.h"
#include "platform/user_interface.h"

namespace quillmar {
std::uint32_t LaunchInstaller(const WideString& installerPath, const WideString& runtimeDirectory,
                              DirectoryLock runtimeLock) {
  WideString commandLine = BuildInstallerCommandLine(installerPath, GetArgumentTail());
  ChildProcess child{nullptr, nullptr};
  std::uint32_t error = 0;
  if (StartChildProcess(installerPath, commandLine, runtimeDirectory, runtimeLock, &child, &error)) {
    LogLine("[boot] core launched");
    std::uint32_t exitCode = WaitForChildExit(child);
    LogLine("[boot] core exited");
    return exitCode;
  }
  ShowErrorBox(kBoxCaption, LaunchFailureText(error));
  return 2;
}

}  // namespace quillmar
