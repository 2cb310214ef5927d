// The heap requests of both sides: the C runtime's heap, and the dead end when it refuses.
#include "platform/dead_end.h"

#include <cstdlib>

namespace quillmar {

void* RequestMemory(std::size_t size) {
  if (HeapRequestRefusedForTesting()) ReachDeadEnd();
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) ReachDeadEnd();
  return memory;
}

void ReleaseMemory(void* memory) {
  std::free(memory);
}

}  // namespace quillmar
