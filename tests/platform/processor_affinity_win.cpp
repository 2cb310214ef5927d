/*
 * Picks processors from the mask saved by the first successful query, so a second confinement
 * without a restore in between still chooses from the full set.
 */
#include "tests/platform/processor_affinity.h"

#include <windows.h>

namespace quillmar::test {
namespace {

DWORD_PTR g_original = 0;  // the process's affinity mask before the first confinement, 0 until then

}  // namespace

bool ConfineToProcessors(std::uint32_t count) {
  if (g_original == 0) {
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &g_original, &system)) g_original = 0;
    // The mask stays 0, so the next call queries again.
    if (g_original == 0) return false;
  }
  DWORD_PTR chosen = 0;
  std::uint32_t taken = 0;
  // Lowest set bits win: binary mask 1101 with count 2 gives 0101.
  for (int bit = 0; bit < 64 && taken < count; ++bit) {
    const DWORD_PTR processor = static_cast<DWORD_PTR>(1) << bit;
    if ((g_original & processor) == 0) continue;
    chosen |= processor;
    ++taken;
  }
  return taken == count && SetProcessAffinityMask(GetCurrentProcess(), chosen) != 0;
}

void RestoreProcessors() {
  if (g_original != 0) SetProcessAffinityMask(GetCurrentProcess(), g_original);
}

}  // namespace quillmar::test
