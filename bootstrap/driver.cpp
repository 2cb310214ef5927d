#include "bootstrap/driver.h"

#include <atomic>

#include "archive/path_operations.h"
#include "bootstrap/argument_tail.h"
#include "bootstrap/boot_log.h"
#include "bootstrap/installer_launch.h"
#include "bootstrap/unpack_worker.h"
#include "platform/decimal_text.h"
#include "platform/directory_lock.h"
#include "platform/failure_escape.h"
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
  return u"_" + DecimalText(CurrentProcessId());
}

struct RuntimeDirectoryChoice {
  WideString path;     // the directory the run unpacks into
  DirectoryLock lock;  // held for the whole run, so no other bootstrap touches the tree
};

// Removes what an earlier run left at `directory` and creates it afresh. True only when this
// call made the directory: a run never unpacks into a directory (or a link) that it did not
// create, which someone else may have planted there.
bool MakeFreshDirectory(const WideString& directory) {
  RemoveTree(directory);
  return MakeDirectory(directory);
}

// Chooses and creates the runtime directory under `tempDirectory`: the base name when no other
// bootstrap holds it and it can be made afresh, else the name with the process id, which no
// other running process can hold (a tree an earlier process of the same id left there is
// removed first). False when neither can be made; nothing is held then.
bool PrepareRuntimeDirectory(const WideString& tempDirectory, RuntimeDirectoryChoice* choice) {
  choice->path = tempDirectory + kRuntimeDirectoryName;
  choice->lock = TryLockDirectory(choice->path);
  if (choice->lock != nullptr && MakeFreshDirectory(choice->path)) return true;
  ReleaseDirectoryLock(choice->lock);
  choice->path += ProcessIdSuffix();
  // Without a lock file (the temporary directory refuses one) the run still takes its own name.
  choice->lock = TryLockDirectory(choice->path);
  if (MakeFreshDirectory(choice->path)) return true;
  ReleaseDirectoryLock(choice->lock);
  choice->lock = nullptr;
  return false;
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
  ShowErrorBox(kBoxCaption, kUnpackFailureText);
  return 1;
}

int RunBootstrap(ModuleHandle module) {
  RestrictDllSearchToSystem();
  DeclarePerMonitorDpiAwareness();
  OpenBootLog();
  LogLine("[boot] Quillmar single-file bootstrap start");

  WindowHandle splashWindow = CreateSplashWindow(module);
  std::atomic<std::int32_t> progress{0};
  g_progress = &progress;

  // Without a temporary directory, or when no runtime directory of this run's own can be made
  // in it, there is nowhere to unpack: the run takes the failure path.
  WideString tempDirectory;
  RuntimeDirectoryChoice runtime{WideString(), nullptr};
  bool haveDirectory = GetTempDirectory(&tempDirectory) && PrepareRuntimeDirectory(tempDirectory, &runtime);
  const WideString& runtimeDirectory = runtime.path;
  WideString installerPath = runtimeDirectory + kInstallerFileName;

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
    std::uint32_t exitCode = FailLaunch(obstacle, runtimeDirectory);
    ReleaseDirectoryLock(runtime.lock);
    return static_cast<int>(exitCode);
  }

  std::atomic<bool> succeeded{false};
  if (haveDirectory) {
    auto* context = new WorkerContext{module, splashWindow, progress, runtimeDirectory, succeeded, PrepareMessageQueue()};
    ThreadHandle worker = StartWorkerThread(RunWorkerThread, context);
    if (worker != nullptr) {
      PumpMessagesUntil(kUnpackDoneMessage);
      JoinWorkerThread(worker);
    } else {
      // A worker that cannot start leaves the flag false: the unpack-failure path below.
      delete context;
      LogLine("[error] worker not started");
    }
  }
  DestroyWindowHandle(splashWindow);

  if (!succeeded.load()) {
    ShowErrorBox(kBoxCaption, kUnpackFailureText);
    if (haveDirectory) RemoveTree(runtimeDirectory);
    ReleaseDirectoryLock(runtime.lock);
    return 1;
  }
  std::uint32_t exitCode = LaunchInstaller(installerPath, runtimeDirectory);
  ReleaseDirectoryLock(runtime.lock);
  return static_cast<int>(exitCode);
}

}  // namespace quillmar
