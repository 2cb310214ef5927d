/*
 * Takes buffers directly from VirtualAlloc, bypassing the heap.
 */
#include "platform/zeroed_memory.h"

#include <windows.h>

namespace quillmar {

std::uint8_t* AllocateZeroedBuffer(std::uint64_t size) {
  if (size == 0) return nullptr;
  return static_cast<std::uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void FreeZeroedBuffer(std::uint8_t* buffer, std::uint64_t) {
  // MEM_RELEASE demands a size of 0 and frees the whole reservation, so the size parameter stays
  // unnamed.
  if (buffer != nullptr) VirtualFree(buffer, 0, MEM_RELEASE);
}

}  // namespace quillmar
