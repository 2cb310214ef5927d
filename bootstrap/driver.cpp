#include "bootstrap/driver.h"

#include <atomic>
#include <string>

#include "archive/path_operations.h"
#include "bootstrap/boot_log.h"
#include "bootstrap/installer_launch.h"
#include "bootstrap/unpack_worker.h"
#include "platform/directory_lock.h"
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

struct RuntimeDirectoryChoice {
  WideString path;     // the directory the run unpacks into
  DirectoryLock lock;  // held for the whole run, so no other bootstrap touches the tree
};

// Takes `directory` for this run: locks it, removes what an earlier run left there and creates
// it. False, with nothing held, when another running bootstrap holds it or it cannot be made.
bool ClaimRuntimeDirectory(const WideString& directory, DirectoryLock* lock) {
  *lock = TryLockDirectory(directory);
  if (*lock == nullptr) return false;
  RemoveTree(directory);
  if (MakeDirectory(directory)) return true;
  ReleaseDirectoryLock(*lock);
  *lock = nullptr;
  return false;
}

// Chooses and creates the runtime directory under `tempDirectory`: the base name when no other
// bootstrap is using it and it can be made afresh, else the name with the process id, which no
// other running process can hold; a tree an earlier process of the same id left there is
// removed first.
RuntimeDirectoryChoice PrepareRuntimeDirectory(const WideString& tempDirectory) {
  RuntimeDirectoryChoice choice{tempDirectory + kRuntimeDirectoryName, nullptr};
  if (ClaimRuntimeDirectory(choice.path, &choice.lock)) return choice;
  choice.path += ProcessIdSuffix();
  if (!ClaimRuntimeDirectory(choice.path, &choice.lock)) {
    // Without a lock file (the temporary directory refuses it) the run still tries its own name.
    RemoveTree(choice.path);
    MakeDirectory(choice.path);
  }
  return choice;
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
  RuntimeDirectoryChoice runtime = haveTemp ? PrepareRuntimeDirectory(tempDirectory) : RuntimeDirectoryChoice{};
  const WideString& runtimeDirectory = runtime.path;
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
    ReleaseDirectoryLock(runtime.lock);
    return 1;
  }
  std::uint32_t exitCode = LaunchInstaller(installerPath, runtimeDirectory);
  ReleaseDirectoryLock(runtime.lock);
  return static_cast<int>(exitCode);
}

}  // namespace quillmar
