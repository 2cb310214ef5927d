#include "bootstrap/installer_launch.h"

#include "bootstrap/argument_tail.h"
#include "bootstrap/boot_log.h"
#include "platform/child_process.h"
#include "platform/user_interface.h"

namespace quillmar {
namespace {

// "无法启动安装器（错误码 %lu）" with the system's error code in decimal.
WideString LaunchFailureText(std::uint32_t error) {
  WideString text = u"无法启动安装器（错误码 ";
  std::string digits = std::to_string(error);
  text.append(digits.begin(), digits.end());
  text += u"）";
  return text;
}

}  // namespace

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
