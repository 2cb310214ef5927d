#include "splash/splash_window.h"

#include "platform/user_interface.h"

namespace quillmar {

WindowHandle CreateSplashWindow(ModuleHandle, const std::atomic<std::int32_t>*) {
  // Headless: a handle that stands for the window in the worker's completion post.
  // An unattended run has no splash at all.
  if (UserInterfaceSuppressed()) return {};
  static int splash;
  return WindowHandle(&splash);
}

}  // namespace quillmar
