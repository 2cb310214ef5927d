// The splash window shown while the package unpacks.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// The progress value that the splash paints; null until the driver points it at its own.
// Set on the main thread; the worker writes the value it points at.
extern std::atomic<std::int32_t>* g_progress;

// The progress value the splash shows now: one atomic load through g_progress, 0 while it is
// null. Not clamped; the layout clamps.
std::int32_t ReadSplashProgress();

// Registers the splash class, creates the window centred on the primary screen, visible, and
// paints it once before returning. Null when the window could not be created. The host build
// has no window system: its splash is headless and returns a stand-in handle.
//
// While it exists the window ignores close requests (WM_CLOSE, so Alt+F4 too): only the driver
// takes it down, with DestroyWindow after the worker has ended. Every 50 ms it repaints when the
// clamped progress value differs from the one it painted last, so the bar follows the worker.
WindowHandle CreateSplashWindow(ModuleHandle module);

}  // namespace quillmar
