// A lock with a condition to wait for, shared by a thread that hands out work and the threads
// that do it. Only creation requests memory: locking, waiting and waking never do, so a thread
// that must not ask the heap can use them. Windows: an SRW lock and a condition variable;
// POSIX: a pthread mutex and condition.
#pragma once

namespace quillmar {

struct ThreadSignal;  // the platform's lock and condition

// A new signal, unlocked; requests memory.
ThreadSignal* CreateThreadSignal();

// Releases a signal that no thread uses any more; nothing for null.
void DestroyThreadSignal(ThreadSignal* signal);

void LockSignal(ThreadSignal* signal);
void UnlockSignal(ThreadSignal* signal);

// With the signal locked by the caller: unlocks it, waits until WakeAll (or a spurious wake-up),
// and locks it again before returning. Callers test their condition in a loop.
void WaitSignal(ThreadSignal* signal);

// Wakes every thread waiting in WaitSignal.
void WakeAll(ThreadSignal* signal);

}  // namespace quillmar
