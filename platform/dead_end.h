// What a thread does when the heap refuses a request. The product is built without exceptions:
// its operator new never returns null, and the standard library's "cannot meet this request"
// exits (an allocation it cannot make, a length beyond what a container holds) do not return
// either. Each of them reaches the calling thread's dead end: the thread goes no further than
// the request. Nothing is unwound and no frame is left by a jump; the dead end writes what it
// must from storage that exists already and ends its thread (EndCurrentThread) or the process
// (EndProcess).
//
// Who sets what:
// - the main thread of a run (the driver): before the launch, the splash goes, the log line and
//   the unpack-failure box follow, exit code 1; after the launch nothing requests memory, and
//   its dead end only passes the installer's exit code on;
// - the worker thread: the log line, the completion message, the end of the thread;
// - a thread that sets none (a helper thread that requests no memory by construction, such as
//   a file writer): the process-wide default, which the driver sets to the log line and the end
//   of the process with exit code 1; without that either, the process ends with exit code 1.
#pragma once

#include <cstddef>

namespace quillmar {

// A dead end: runs on the thread whose request failed, with the argument it was set with. It
// requests no memory and never returns: it ends with EndCurrentThread or EndProcess.
using DeadEnd = void (*)(void* argument);

// Sets the calling thread's dead end; `argument` must stay valid while it is set (a record in
// the setter's frame is: the dead end runs deeper on the same stack). A null handler returns the
// thread to the process-wide default. Windows: two thread-local slots (TlsSetValue on slots
// taken before main, so setting requests nothing); POSIX: thread_local.
void SetThreadDeadEnd(DeadEnd handler, void* argument);

// The calling thread's own dead end and its argument, as set (null when it has none), so that a
// step can put a dead end of its own in front of it for a while and hand on to it.
void GetThreadDeadEnd(DeadEnd* handler, void** argument);

// Sets the dead end of every thread that has none of its own; null: the process ends with 1.
void SetDefaultDeadEnd(DeadEnd handler, void* argument);

// Runs the calling thread's dead end, or the default. Called by every failed request.
[[noreturn]] void ReachDeadEnd();

// Ends the calling thread at once, with exit value 0 and without unwinding its frames: what
// they hold stays as it is. Windows: ExitThread; POSIX: pthread_exit, which ends the thread
// the same way here, as the product's code is built without exceptions and has no cleanups.
[[noreturn]] void EndCurrentThread();

// Ends the process at once with `exitCode` (ExitProcess; POSIX: _exit).
[[noreturn]] void EndProcess(int exitCode);

// `size` bytes from the heap (at least one), or the dead end when the heap refuses them. POSIX:
// the test hook can refuse heap requests (fault_injection_posix.h, kHeapRequest).
void* RequestMemory(std::size_t size);

// Returns memory from RequestMemory; nothing for null.
void ReleaseMemory(void* memory);

// Whether a test has the heap refuse the request RequestMemory is about to make: POSIX, the test
// hook (fault_injection_posix.h, kHeapRequest), which counts the request; Windows, never.
bool HeapRequestRefusedForTesting();

}  // namespace quillmar
