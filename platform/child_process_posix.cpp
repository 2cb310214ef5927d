#include "platform/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/descriptor_handle_posix.h"
#include "platform/fault_injection_posix.h"
#include "platform/posix_path.h"

namespace quillmar {
namespace {

std::uint32_t WindowsErrorFor(int code) {
  switch (code) {
    case ENOENT: return 2;    // ERROR_FILE_NOT_FOUND
    case ENOTDIR: return 3;   // ERROR_PATH_NOT_FOUND
    case EACCES: return 5;    // ERROR_ACCESS_DENIED
    case E2BIG: return 206;   // ERROR_FILENAME_EXCED_RANGE
    case ENOEXEC: return 193; // ERROR_BAD_EXE_FORMAT
    default: return 31;       // ERROR_GEN_FAILURE
  }
}

}  // namespace

bool StartChildProcess(const WideString& application, const WideString& commandLine,
                       const WideString& currentDirectory, DirectoryLock sharedLock, ChildProcess* child,
                       std::uint32_t* error) {
  // A lock of the POSIX layer carries its socket's descriptor (directory_lock_posix.cpp).
  int sharedDescriptor = sharedLock ? DescriptorOf(sharedLock) : -1;
  std::string program = ToNativePath(application);
  std::string directory = ToNativePath(currentDirectory);
  std::vector<std::string> arguments;
  for (const WideString& argument : SplitCommandLine(commandLine)) arguments.push_back(WideToUtf8(argument));
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The child's own command line, so that it can read what the Windows child would see.
  std::string rawLine = WideToUtf8(commandLine);

  // A pipe that closes on a successful exec tells the parent whether the start worked.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = WindowsErrorFor(errno);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    *error = WindowsErrorFor(errno);
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (pid == 0) {
    close(report[0]);
    int failure = 0;
    // The lock is the one descriptor of this process that survives the exec.
    if (sharedDescriptor >= 0 && fcntl(sharedDescriptor, F_SETFD, 0) != 0) {
      failure = errno;
    } else if (chdir(directory.c_str()) != 0) {
      failure = errno;
    } else {
      setenv("QUILLMAR_RAW_COMMAND_LINE", rawLine.c_str(), 1);
      execv(program.c_str(), argv.data());
      failure = errno;
    }
    ssize_t ignored = write(report[1], &failure, sizeof(failure));
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int failure = 0;
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof(failure));
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof(failure))) {
    waitpid(pid, nullptr, 0);
    *error = WindowsErrorFor(failure);
    return false;
  }
  child->process = reinterpret_cast<void*>(static_cast<intptr_t>(pid));
  child->thread = nullptr;
  return true;
}

ChildEnd WaitForChildExit(ChildProcess child, std::uint32_t* exitCode) {
  pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(child.process));
  // A failed wait leaves the child running and unreaped, as it would be on Windows.
  if (FaultInjected(FaultPoint::kWaitForChild)) return ChildEnd::kWaitFailed;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return ChildEnd::kWaitFailed;
  if (FaultInjected(FaultPoint::kChildExitCode)) return ChildEnd::kExitCodeUnknown;
  if (WIFEXITED(status)) {
    *exitCode = static_cast<std::uint32_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    *exitCode = 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  } else {
    return ChildEnd::kExitCodeUnknown;
  }
  return ChildEnd::kExited;
}

}  // namespace quillmar
