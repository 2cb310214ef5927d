// The product's heap and the standard library's failure exits, linked into the bootstrap
// program (not into the libraries, which other programs share). Built without exceptions, the
// product replaces what would throw: every allocation comes from RequestMemory, which never
// returns null, and every "cannot meet this request" exit of the standard library reaches the
// calling thread's dead end (dead_end.h). So no unwinder and no exception tables are linked,
// and a failed request ends its thread's work where it was made.
#include <bits/functexcept.h>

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

namespace std {

// Every one of them reports a request that cannot be met (an allocation, a length beyond what
// a container holds, a position past its end): the same failure as a refused allocation.
void __throw_bad_exception() { quillmar::ReachDeadEnd(); }
void __throw_bad_alloc() { quillmar::ReachDeadEnd(); }
void __throw_bad_array_new_length() { quillmar::ReachDeadEnd(); }
void __throw_bad_cast() { quillmar::ReachDeadEnd(); }
void __throw_bad_typeid() { quillmar::ReachDeadEnd(); }
void __throw_logic_error(const char*) { quillmar::ReachDeadEnd(); }
void __throw_domain_error(const char*) { quillmar::ReachDeadEnd(); }
void __throw_invalid_argument(const char*) { quillmar::ReachDeadEnd(); }
void __throw_length_error(const char*) { quillmar::ReachDeadEnd(); }
void __throw_out_of_range(const char*) { quillmar::ReachDeadEnd(); }
void __throw_out_of_range_fmt(const char*, ...) { quillmar::ReachDeadEnd(); }
void __throw_runtime_error(const char*) { quillmar::ReachDeadEnd(); }
void __throw_range_error(const char*) { quillmar::ReachDeadEnd(); }
void __throw_overflow_error(const char*) { quillmar::ReachDeadEnd(); }
void __throw_underflow_error(const char*) { quillmar::ReachDeadEnd(); }
void __throw_ios_failure(const char*) { quillmar::ReachDeadEnd(); }
void __throw_ios_failure(const char*, int) { quillmar::ReachDeadEnd(); }
void __throw_system_error(int) { quillmar::ReachDeadEnd(); }
void __throw_future_error(int) { quillmar::ReachDeadEnd(); }
void __throw_bad_function_call() { quillmar::ReachDeadEnd(); }

}  // namespace std
