#include "splash/splash_window.h"

namespace quillmar {

std::atomic<std::int32_t>* g_progress = nullptr;

}  // namespace quillmar
