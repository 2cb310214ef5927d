#include "platform/zeroed_memory.h"

#include <sys/mman.h>

#include "platform/fault_injection_posix.h"

namespace quillmar {

std::uint8_t* AllocateZeroedBuffer(std::uint64_t size) {
  if (size == 0 || FaultInjected(FaultPoint::kAllocate)) return nullptr;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  // Large pages where the system offers them: one fault per 2 MiB instead of per 4 KiB when the
  // decoder first writes the buffer.
  madvise(memory, size, MADV_HUGEPAGE);
  return static_cast<std::uint8_t*>(memory);
}

void FreeZeroedBuffer(std::uint8_t* buffer, std::uint64_t size) {
  if (buffer != nullptr) munmap(buffer, size);
}

}  // namespace quillmar
