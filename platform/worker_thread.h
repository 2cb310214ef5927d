// The one worker thread of a run: started once, joined once.
#pragma once

#include "platform/handle.h"

namespace quillmar {

using ThreadHandle = Handle<struct ThreadKind>;  // empty when the thread could not be started

// Windows: _beginthreadex (default security, default stack, runs at once). POSIX: pthread_create.
// The thread runs entry(argument) and ends with exit value 0.
ThreadHandle StartWorkerThread(void (*entry)(void* argument), void* argument);

// Waits for the thread to end and releases its handle.
void JoinWorkerThread(ThreadHandle thread);

}  // namespace quillmar
