#include "splash/splash_window.h"

namespace quillmar {

WindowHandle CreateSplashWindow(ModuleHandle, const std::atomic<std::int32_t>*) {
  // Headless: a handle that stands for the window in the worker's completion post.
  static int splash;
  return &splash;
}

}  // namespace quillmar
