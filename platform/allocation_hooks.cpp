// The product's heap, linked into the bootstrap program (not into the libraries, which other
// programs share). Built without exceptions, the product replaces what would throw: every
// allocation comes from RequestMemory, which never returns null but reaches the calling
// thread's dead end (dead_end.h) when the heap refuses. With the standard library's failure
// exits (library_failure_exits.cpp) no unwinder and no exception tables are linked, and a
// failed request ends its thread's work where it was made.
#include "platform/allocation_forms.h"

void* quillmar::ProgramHeapRequest(std::size_t size) { return RequestMemory(size); }
