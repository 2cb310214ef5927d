#include "bootstrap/driver.h"

#include <atomic>
#include <string>

#include "archive/path_operations.h"
#include "bootstrap/boot_log.h"
#include "bootstrap/installer_launch.h"
#include "bootstrap/unpack_worker.h"
#include "platform/file_system.h"
#include "platform/process_info.h"
#include "platform/temp_directory.h"
#include "platform/user_interface.h"
#include "platform/worker_thread.h"
#include "splash/splash_window.h"

namespace quillmar {
namespace {

constexpr char16_t kRuntimeDirectoryName[] = u"QuillmarInstaller_Runtime";
constexpr char16_t kInstallerFileName[] = u"\\QuillmarInstaller.exe";
constexpr char16_t kUnpackFailureText[] = u"运行环境释放失败，请检查磁盘空间后重试。";

void RunWorkerThread(void* argument) {
  auto* context = static_cast<WorkerContext*>(argument);
  UnpackWorker(*context);
  delete context;
}

WideString ProcessIdSuffix() {
  std::string digits = "_" + std::to_string(CurrentProcessId());
  return WideString(digits.begin(), digits.end());
}

// Chooses and creates the runtime directory under `tempDirectory`: the base name after removing
// what an earlier run left there, else the name with the process id.
WideString PrepareRuntimeDirectory(const WideString& tempDirectory) {
  WideString directory = tempDirectory + kRuntimeDirectoryName;
  RemoveTree(directory);
  if (!MakeDirectory(directory)) {
    directory += ProcessIdSuffix();
    MakeDirectory(directory);
  }
  return directory;
}

}  // namespace

int RunBootstrap(ModuleHandle module) {
  RestrictDllSearchToSystem();
  DeclarePerMonitorDpiAwareness();
  OpenBootLog();
  LogLine("[boot] Quillmar single-file bootstrap start");

  WindowHandle splashWindow = CreateSplashWindow(module);
  std::atomic<std::int32_t> progress{0};
  g_progress = &progress;

  // Without a temporary directory there is nowhere to unpack: the run takes the failure path.
  WideString tempDirectory;
  bool haveTemp = GetTempDirectory(&tempDirectory);
  WideString runtimeDirectory = haveTemp ? PrepareRuntimeDirectory(tempDirectory) : WideString();
  WideString installerPath = runtimeDirectory + kInstallerFileName;

  std::atomic<bool> succeeded{false};
  if (haveTemp) {
    auto* context = new WorkerContext{module, splashWindow, progress, runtimeDirectory, succeeded, PrepareMessageQueue()};
    ThreadHandle worker = StartWorkerThread(RunWorkerThread, context);
    if (worker != nullptr) {
      PumpMessagesUntil(kUnpackDoneMessage);
      JoinWorkerThread(worker);
    } else {
      // A worker that cannot start leaves the flag false: the unpack-failure path below.
      delete context;
    }
  }
  DestroyWindowHandle(splashWindow);

  if (!succeeded.load()) {
    ShowErrorBox(kBoxCaption, kUnpackFailureText);
    if (haveTemp) RemoveTree(runtimeDirectory);
    return 1;
  }
  return static_cast<int>(LaunchInstaller(installerPath, runtimeDirectory));
}

}  // namespace quillmar
