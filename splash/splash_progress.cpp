/*
 * Gives the paint and timer handlers one shared, null-tolerant progress read.
 */
#include "splash/splash_window.h"

namespace quillmar {

std::int32_t ReadSplashProgress(const std::atomic<std::int32_t>* progress) {
  return progress != nullptr ? progress->load() : 0;
}

}  // namespace quillmar
