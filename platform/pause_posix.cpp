/*
 * Sleeps with nanosleep, which writes the unslept time back into its argument.
 */
#include "platform/pause.h"

#include <time.h>

#include <cerrno>

namespace quillmar {

void PauseMilliseconds(std::uint32_t milliseconds) {
  // 2500 ms becomes 2 s and 500,000,000 ns.
  timespec left = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace quillmar
