// Large zero-filled buffers taken straight from the system's zeroed pages.
#pragma once

#include <cstdint>

namespace quillmar {

// Windows: VirtualAlloc(MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); POSIX: mmap of anonymous
// memory. Both hand out pages that are already zero, so no separate pass fills them.
// Null when the memory cannot be had; a size of 0 yields null too.
std::uint8_t* AllocateZeroedBuffer(std::uint64_t size);

// Gives back a buffer from AllocateZeroedBuffer; nothing for null.
void FreeZeroedBuffer(std::uint8_t* buffer, std::uint64_t size);

}  // namespace quillmar
