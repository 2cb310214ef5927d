// The standard library's "cannot meet this request" exits, linked into the bootstrap program
// with its operator new (allocation_hooks.cpp). Built without exceptions, the product replaces
// what would throw: each of them reaches the calling thread's dead end (dead_end.h), as a
// refused allocation does.
#include <bits/functexcept.h>

#include "platform/dead_end.h"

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
