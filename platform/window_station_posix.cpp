/*
 * Answers from one atomic flag that a test can switch, so no real desktop is consulted.
 */
#include "platform/window_station.h"
#include "platform/window_station_posix.h"

#include <atomic>

namespace quillmar {
namespace {

std::atomic<bool> g_visibleDesktop{true};

}  // namespace

bool ProcessHasVisibleDesktop() { return g_visibleDesktop.load(); }

void SetVisibleDesktopForTesting(bool visible) { g_visibleDesktop.store(visible); }

}  // namespace quillmar
