// The splash window shown while the package unpacks.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// The progress value that the splash paints; null until the driver points it at its own.
// Set and read on the main thread only.
extern std::atomic<std::int32_t>* g_progress;

// Registers the splash class, creates the window centred on the primary screen, visible, and
// paints it once before returning. Null when the window could not be created. The host build
// has no window system: its splash is headless and returns a stand-in handle.
WindowHandle CreateSplashWindow(ModuleHandle module);

}  // namespace quillmar
