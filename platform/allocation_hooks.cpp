// The product's heap, linked into the bootstrap program (not into the libraries, which other
// programs share). Built without exceptions, the product replaces what would throw: every
// allocation comes from RequestMemory, which never returns null but reaches the calling
// thread's dead end (dead_end.h) when the heap refuses. With the standard library's failure
// exits (library_failure_exits.cpp) no unwinder and no exception tables are linked, and a
// failed request ends its thread's work where it was made.
#include <cstdlib>
#include <new>

#include "platform/dead_end.h"

void* operator new(std::size_t size) { return quillmar::RequestMemory(size); }
void* operator new[](std::size_t size) { return quillmar::RequestMemory(size); }
// The forms that promise null instead of a failure get it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }

void operator delete(void* memory) noexcept { quillmar::ReleaseMemory(memory); }
void operator delete[](void* memory) noexcept { quillmar::ReleaseMemory(memory); }
void operator delete(void* memory, std::size_t) noexcept { quillmar::ReleaseMemory(memory); }
void operator delete[](void* memory, std::size_t) noexcept { quillmar::ReleaseMemory(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { quillmar::ReleaseMemory(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { quillmar::ReleaseMemory(memory); }
