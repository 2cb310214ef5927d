// The splash window shown while the package unpacks.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// The progress value the splash shows now: one atomic load through `progress`, 0 while it is
// null. Not clamped; the layout clamps.
std::int32_t ReadSplashProgress(const std::atomic<std::int32_t>* progress);

// Registers the splash class, creates the window centred on the primary screen, visible, and
// paints it once before returning. The window paints the value `progress` points at (the
// driver's progress value, which outlives the window; null paints 0 %); it keeps that pointer
// with its icon and fonts in data of its own, so nothing of it is process-wide. Empty when the
// window could not be created, and in an unattended run (UserInterfaceSuppressed), which has
// no splash. The title, the status line and the fonts' face are the run's texts
// (texts/user_texts.h); the colours are the built-in ones with the setup's theme over them
// (ChooseSplashColours of `module`, read once here). The host build has no window system: its
// splash is headless and returns a stand-in handle.
//
// While it exists the window ignores close requests (WM_CLOSE, so Alt+F4 too): only the driver
// takes it down, with DestroyWindow after the worker has ended. Every 50 ms it repaints when the
// clamped progress value differs from the one it painted last, so the bar follows the worker.
WindowHandle CreateSplashWindow(ModuleHandle module, const std::atomic<std::int32_t>* progress);

}  // namespace quillmar
