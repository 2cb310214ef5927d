#include "platform/process_arguments_posix.h"
#include "platform/process_info.h"

#include <sched.h>
#include <unistd.h>

#include <vector>

#include "platform/command_line.h"
#include "platform/elevation_posix.h"
#include "platform/processor_count_posix.h"
#include "platform/posix_path.h"

namespace quillmar {
namespace {

std::vector<WideString> g_arguments;
bool g_elevated = false;
std::uint32_t g_processorsForTesting = 0;  // 0: ask the system

}  // namespace

std::uint32_t CurrentProcessId() {
  return static_cast<std::uint32_t>(getpid());
}

bool ProcessIsElevated() {
  return g_elevated;
}

void SetElevatedForTesting(bool elevated) {
  g_elevated = elevated;
}

std::uint32_t ProcessorCount() {
  if (g_processorsForTesting != 0) return g_processorsForTesting;
  // The processors this thread may run on, which new threads inherit (a set for more than
  // CPU_SETSIZE processors fails, and the count of those online stands in).
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<std::uint32_t>(CPU_COUNT(&allowed));
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::uint32_t>(online) : 1;
}

void SetProcessorCountForTesting(std::uint32_t processors) {
  g_processorsForTesting = processors;
}

WideString RawCommandLine() {
  return JoinCommandLine(g_arguments);
}

void SetPosixArguments(int argc, char** argv) {
  // A second call replaces the earlier arguments.
  g_arguments.clear();
  for (int i = 0; i < argc; ++i) g_arguments.push_back(Utf8ToUtf16(argv[i]));
}

}  // namespace quillmar
