#include "bootstrap/driver.h"

#include <atomic>

#include "bootstrap/boot_log.h"
#include "bootstrap/installer_launch.h"
#include "bootstrap/runtime_directory.h"
#include "bootstrap/unpack_worker.h"
#include "platform/temp_directory.h"
#include "platform/user_interface.h"
#include "platform/worker_thread.h"
#include "splash/splash_window.h"

namespace quillmar {
namespace {

constexpr char16_t kInstallerFileName[] = u"\\QuillmarInstaller.exe";
constexpr char16_t kUnpackFailureText[] = u"运行环境释放失败，请检查磁盘空间后重试。";

void RunWorkerThread(void* argument) {
  UnpackWorker(*static_cast<WorkerContext*>(argument));
}

}  // namespace

int RunBootstrap(ModuleHandle module) {
  RestrictDllSearchToSystem();
  DeclarePerMonitorDpiAwareness();
  OpenBootLog();
  LogLine(kBootLogFirstLine);

  WindowHandle splashWindow = CreateSplashWindow(module);
  std::atomic<std::int32_t> progress{0};
  g_progress = &progress;

  // Without a temporary directory, or when no runtime directory of this run's own can be made
  // in it, there is nowhere to unpack: the run takes the failure path.
  WideString tempDirectory;
  HeldRuntimeDirectory runtime{WideString(), nullptr, nullptr};
  bool haveDirectory = GetTempDirectory(&tempDirectory) && AcquireRuntimeDirectory(tempDirectory, &runtime);
  const WideString& runtimeDirectory = runtime.path;
  WideString installerPath = runtimeDirectory + kInstallerFileName;

  // Failures before the worker runs get a log line of their own, so the log still tells the
  // cause; without a temporary directory there is no log to write.
  if (!haveDirectory) LogLine("[error] runtime directory not created");

  std::atomic<bool> succeeded{false};
  if (haveDirectory) {
    // The context lives here, on this stack, until after the join.
    WorkerContext context{module, splashWindow, progress, runtimeDirectory, succeeded, PrepareMessageQueue()};
    ThreadHandle worker = StartWorkerThread(RunWorkerThread, &context);
    if (worker != nullptr) {
      PumpMessagesUntil(kUnpackDoneMessage);
      JoinWorkerThread(worker);
    } else {
      // A worker that cannot start leaves the flag false: the unpack-failure path below.
      LogLine("[error] worker not started");
    }
  }
  DestroyWindowHandle(splashWindow);

  int exitCode = 1;
  if (!succeeded.load()) {
    ShowErrorBox(kBoxCaption, kUnpackFailureText);
  } else {
    exitCode = static_cast<int>(LaunchInstaller(installerPath, runtimeDirectory, runtime.lock));
  }
  // The one end of the tree, whichever way the run went: after any box has been closed and after
  // the installer has ended.
  ReleaseRuntimeDirectory(&runtime);
  return exitCode;
}

}  // namespace quillmar
