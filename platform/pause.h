// Waiting a short while on the calling thread.
#pragma once

#include <cstdint>

namespace quillmar {

// Windows: Sleep; POSIX: nanosleep (resumed after signals).
void PauseMilliseconds(std::uint32_t milliseconds);

}  // namespace quillmar
