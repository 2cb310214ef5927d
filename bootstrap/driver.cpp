#include "bootstrap/driver.h"

#include <atomic>

#include "bootstrap/argument_tail.h"
#include "bootstrap/boot_log.h"
#include "bootstrap/boot_log_lines.h"
#include "bootstrap/installer_launch.h"
#include "bootstrap/runtime_directory.h"
#include "bootstrap/setup_environment.h"
#include "bootstrap/unattended_run.h"
#include "bootstrap/unpack_worker.h"
#include "package/package_format.h"
#include "platform/dead_end.h"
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

// What the main thread's dead end needs before the launch; lives in RunBootstrap's frame.
struct MainThreadEnd {
  WindowHandle splashWindow;  // the splash while it exists; empty once it is gone
};

// The main thread's dead end before the installer's launch: a heap request failed on the way
// to it. The splash goes first, so the box stands alone; line and box are fixed text. The tree
// and the lock go with the process; a later run removes the tree.
[[noreturn]] void EndMainThreadOutOfMemory(void* raw) {
  auto* end = static_cast<MainThreadEnd*>(raw);
  WindowHandle splash = end->splashWindow;
  end->splashWindow = WindowHandle();
  DestroyWindowHandle(splash);
  LogLine(kLogOutOfMemory);
  ShowErrorBox(BoxCaption(), UnpackFailureText());
  EndProcess(1);
}

// The dead end of a thread that set none of its own (a helper thread, which requests no memory
// by construction): the line, and the process ends as an unpack failure.
[[noreturn]] void EndHelperThreadOutOfMemory(void*) {
  LogLine(kLogOutOfMemory);
  EndProcess(1);
}

}  // namespace

int RunBootstrap(ModuleHandle module) {
  MainThreadEnd end{WindowHandle()};
  SetDefaultDeadEnd(EndHelperThreadOutOfMemory, nullptr);
  SetThreadDeadEnd(EndMainThreadOutOfMemory, &end);
  RestrictDllSearchToSystem();
  DeclarePerMonitorDpiAwareness();
  OpenBootLog();
  LogLine(kBootLogFirstLine);
  RemoveStaleBootLogs();
  ChooseUserTexts(module);
  SettleUnattendedRun(module);
  PublishSetupLocation();

  // The splash paints this value from its first paint on: 0 until the worker has inflated.
  std::atomic<std::int32_t> progress{0};
  WindowHandle splashWindow = CreateSplashWindow(module, &progress);
  end.splashWindow = splashWindow;

  // Without a temporary directory, or when no runtime directory of this run's own can be made
  // in it, there is nowhere to unpack: the run takes the failure path.
  WideString tempDirectory;
  HeldRuntimeDirectory runtime{WideString(), DirectoryLock(), DirectoryPin()};
  bool haveDirectory = GetTempDirectory(&tempDirectory) && AcquireRuntimeDirectory(tempDirectory, &runtime);
  const WideString& runtimeDirectory = runtime.path;
  WideString installerPath = runtimeDirectory + u"\\" + kInstallerFileNameWide;
  // The installer's command line, built once: checked here, handed to the launch as it is.
  WideString commandLine = haveDirectory ? BuildInstallerCommandLine(installerPath, GetArgumentTail()) : WideString();

  // Failures before the worker runs get a log line of their own, so the log still tells the
  // cause; without a temporary directory there is no log to write.
  if (!haveDirectory) LogLine(kLogRuntimeDirectoryNotCreated);

  // An installer that cannot be started from this tree (its path or the command line too long
  // for the system) is reported before anything is unpacked, on the launch-failure path.
  std::uint32_t obstacle = haveDirectory ? LaunchObstacle(installerPath, runtimeDirectory, commandLine) : 0;
  if (obstacle != 0) {
    end.splashWindow = WindowHandle();
    DestroyWindowHandle(splashWindow);
    int exitCode = static_cast<int>(RefuseLaunch(obstacle));
    ReleaseRuntimeDirectory(&runtime);
    SetThreadDeadEnd(nullptr, nullptr);
    return exitCode;
  }

  std::atomic<bool> succeeded{false};
  if (haveDirectory) {
    // The context lives here, on this stack, until after the join.
    WorkerContext context{module, splashWindow, progress, runtimeDirectory, succeeded, PrepareMessageQueue()};
    ThreadHandle worker = StartWorkerThread(RunWorkerThread, &context);
    if (worker) {
      PumpMessagesUntil(kUnpackDoneMessage);
      JoinWorkerThread(worker);
    } else {
      // A worker that cannot start leaves the flag false: the unpack-failure path below.
      LogLine(kLogWorkerNotStarted);
    }
  }
  end.splashWindow = WindowHandle();
  DestroyWindowHandle(splashWindow);

  int exitCode = 1;
  InstallerLaunch launch{installerPath, runtimeDirectory, commandLine, runtime.lock, {nullptr, nullptr}, false, 0, false, {}};
  if (!succeeded.load()) {
    ShowErrorBox(BoxCaption(), UnpackFailureText());
  } else {
    // From the start of the installer on, nothing requests memory: the wait, the lines, the
    // removal of the tree and the release of its lock use what exists already.
    exitCode = static_cast<int>(LaunchInstaller(&launch));
  }
  // The one end of the tree, whichever way the run went: after any box has been closed and after
  // the installer has ended. An installer whose end could not be learned keeps its tree, and the
  // lock it holds itself keeps every later run out of it.
  if (launch.mayStillRun) {
    LeaveRuntimeDirectory(&runtime);
  } else {
    ReleaseRuntimeDirectory(&runtime);
  }
  SetThreadDeadEnd(nullptr, nullptr);
  return exitCode;
}

}  // namespace quillmar
