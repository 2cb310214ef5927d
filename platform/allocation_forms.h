// The ten forms of operator new and delete that a program of ours replaces, written once over
// one request: every form that may not return null takes its memory from ProgramHeapRequest,
// the forms that promise null instead of a failure get it from the C runtime's heap, and every
// form of delete gives back through ReleaseMemory (dead_end.h), which takes both. Included by
// the one file of a program that gives its heap (allocation_hooks.cpp for the bootstrap, or a
// test stub's heap of its own), which defines ProgramHeapRequest.
#pragma once

#include <cstdlib>
#include <new>

#include "platform/dead_end.h"

namespace quillmar {

// `size` bytes for the forms that may not return null; never returns null.
void* ProgramHeapRequest(std::size_t size);

}  // namespace quillmar

void* operator new(std::size_t size) { return quillmar::ProgramHeapRequest(size); }
void* operator new[](std::size_t size) { return quillmar::ProgramHeapRequest(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }

void operator delete(void* memory) noexcept { quillmar::ReleaseMemory(memory); }
void operator delete[](void* memory) noexcept { quillmar::ReleaseMemory(memory); }
void operator delete(void* memory, std::size_t) noexcept { quillmar::ReleaseMemory(memory); }
void operator delete[](void* memory, std::size_t) noexcept { quillmar::ReleaseMemory(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { quillmar::ReleaseMemory(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { quillmar::ReleaseMemory(memory); }
