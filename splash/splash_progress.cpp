#include "splash/splash_window.h"

namespace quillmar {

std::atomic<std::int32_t>* g_progress = nullptr;

std::int32_t ReadSplashProgress() {
  std::atomic<std::int32_t>* progress = g_progress;
  return progress != nullptr ? progress->load() : 0;
}

}  // namespace quillmar
