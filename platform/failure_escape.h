// How a thread gets out of work that cannot go on because a request of the heap failed.
// The product is built without exceptions: its operator new never returns null and never
// throws, and the standard library's "cannot meet this request" exits (a string longer than it
// can hold, an allocation it cannot make) do not return either. Each of them leaves the calling
// thread's innermost escapable run at once.
#pragma once

#include <cstddef>

namespace quillmar {

// Runs body(argument) on the calling thread and returns true when body returned. Returns false
// when a request failed inside it: body is abandoned at that point and its frames are discarded
// without running destructors, so what they held stays allocated. Work that must not be left
// open (a file that the tree's removal needs closed) must therefore make no request between
// opening and closing it. Runs nest; a failure leaves the innermost one.
bool RunEscapable(void (*body)(void* argument), void* argument);

// The exit of a failed request: leaves the calling thread's innermost RunEscapable. A thread
// outside every run has no way back, and the process ends with exit code 1.
[[noreturn]] void EscapeFailedRequest();

// `size` bytes from the heap (at least one), or the escape when the heap refuses them. POSIX:
// the test hook can refuse the Nth request made inside an escapable run.
void* RequestMemory(std::size_t size);

// Returns memory from RequestMemory; nothing for null.
void ReleaseMemory(void* memory);

}  // namespace quillmar
