#include "bootstrap/driver.h"

#include <atomic>

#include "bootstrap/argument_tail.h"
#include "bootstrap/boot_log.h"
#include "bootstrap/installer_launch.h"
#include "bootstrap/package_format.h"
#include "bootstrap/runtime_directory.h"
#include "bootstrap/setup_environment.h"
#include "bootstrap/unattended_run.h"
#include "bootstrap/unpack_worker.h"
#include "platform/failure_escape.h"
#include "platform/temp_directory.h"
#include "platform/user_interface.h"
#include "platform/worker_thread.h"
#include "splash/splash_window.h"
#include "texts/text_choice.h"
#include "texts/user_texts.h"

namespace quillmar {
namespace {

void RunWorkerThread(void* argument) {
  UnpackWorker(*static_cast<WorkerContext*>(argument));
}

struct EntryRun {
  ModuleHandle module;
  int exitCode;
};

void RunFromEntry(void* raw) {
  auto* run = static_cast<EntryRun*>(raw);
  run->exitCode = RunBootstrap(run->module);
}

}  // namespace

int RunBootstrapFromEntry(ModuleHandle module) {
  EntryRun run{module, 1};
  if (RunEscapable(RunFromEntry, &run)) return run.exitCode;
  LogLine("[error] out of memory");
  ShowErrorBox(BoxCaption(), UnpackFailureText());
  return 1;
}

int RunBootstrap(ModuleHandle module) {
  RestrictDllSearchToSystem();
  DeclarePerMonitorDpiAwareness();
  OpenBootLog();
  LogLine(kBootLogFirstLine);
  ChooseUserTexts(module);
  SettleUnattendedRun(module);
  PublishSetupLocation();

  // The splash paints this value from its first paint on: 0 until the worker has inflated.
  std::atomic<std::int32_t> progress{0};
  WindowHandle splashWindow = CreateSplashWindow(module, &progress);

  // Without a temporary directory, or when no runtime directory of this run's own can be made
  // in it, there is nowhere to unpack: the run takes the failure path.
  WideString tempDirectory;
  HeldRuntimeDirectory runtime{WideString(), nullptr, nullptr};
  bool haveDirectory = GetTempDirectory(&tempDirectory) && AcquireRuntimeDirectory(tempDirectory, &runtime);
  const WideString& runtimeDirectory = runtime.path;
  WideString installerPath = runtimeDirectory + u"\\" + kInstallerFileNameWide;

  // Failures before the worker runs get a log line of their own, so the log still tells the
  // cause; without a temporary directory there is no log to write.
  if (!haveDirectory) LogLine("[error] runtime directory not created");

  // An installer that cannot be started from this tree (its path or the command line too long
  // for the system) is reported before anything is unpacked, on the launch-failure path.
  std::uint32_t obstacle =
      haveDirectory ? LaunchObstacle(installerPath, runtimeDirectory, BuildInstallerCommandLine(installerPath, GetArgumentTail()))
                    : 0;
  if (obstacle != 0) {
    DestroyWindowHandle(splashWindow);
    int exitCode = static_cast<int>(FailLaunch(obstacle));
    ReleaseRuntimeDirectory(&runtime);
    return exitCode;
  }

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
  bool installerMayStillRun = false;
  if (!succeeded.load()) {
    ShowErrorBox(BoxCaption(), UnpackFailureText());
  } else {
    exitCode = static_cast<int>(LaunchInstaller(installerPath, runtimeDirectory, runtime.lock, &installerMayStillRun));
  }
  // The one end of the tree, whichever way the run went: after any box has been closed and after
  // the installer has ended. An installer whose end could not be learned keeps its tree, and the
  // lock it holds itself keeps every later run out of it.
  if (installerMayStillRun) {
    LeaveRuntimeDirectory(&runtime);
  } else {
    ReleaseRuntimeDirectory(&runtime);
  }
  return exitCode;
}

}  // namespace quillmar
