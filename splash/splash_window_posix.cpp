#include "splash/splash_window.h"

namespace quillmar {

WindowHandle CreateSplashWindow(ModuleHandle) {
  // Headless: a handle that stands for the window in the worker's completion post.
  static int splash;
  return &splash;
}

}  // namespace quillmar
