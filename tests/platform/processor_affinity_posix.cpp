#include "tests/platform/processor_affinity.h"

#include <sched.h>

namespace quillmar::test {
namespace {

cpu_set_t g_original;    // the processors the thread might use before the first confinement
bool g_saved = false;    // g_original holds them

}  // namespace

bool ConfineToProcessors(std::uint32_t count) {
  if (!g_saved) {
    CPU_ZERO(&g_original);
    if (sched_getaffinity(0, sizeof(g_original), &g_original) != 0) return false;
    g_saved = true;
  }
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  std::uint32_t taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (!CPU_ISSET(cpu, &g_original)) continue;
    CPU_SET(cpu, &chosen);
    ++taken;
  }
  return taken == count && sched_setaffinity(0, sizeof(chosen), &chosen) == 0;
}

void RestoreProcessors() {
  if (g_saved) sched_setaffinity(0, sizeof(g_original), &g_original);
}

}  // namespace quillmar::test
