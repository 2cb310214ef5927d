/*
 * Hands the count straight to Sleep, where 0xFFFFFFFF means forever.
 */
#include "platform/pause.h"

#include <windows.h>

namespace quillmar {

void PauseMilliseconds(std::uint32_t milliseconds) {
  Sleep(milliseconds);
}

}  // namespace quillmar
