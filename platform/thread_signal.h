// A lock with two conditions to wait for, shared by a thread that hands out work and the
// threads that do it: one for new work, one for work done, so that each change wakes only those
// who wait for it. Only creation requests memory: locking, waiting and waking never do, so a thread
// that must not ask the heap can use them. Windows: an SRW lock and a condition variable;
// POSIX: a pthread mutex and condition.
#pragma once

namespace quillmar {

struct ThreadSignal;  // the platform's lock and conditions

enum class SignalCondition {
  kWork,  // new work to take
  kDone,  // work finished
};

// A new signal, unlocked; requests memory.
ThreadSignal* CreateThreadSignal();

// Releases a signal that no thread uses any more; nothing for null.
void DestroyThreadSignal(ThreadSignal* signal);

void LockSignal(ThreadSignal* signal);
void UnlockSignal(ThreadSignal* signal);

// With the signal locked by the caller: unlocks it, waits until the condition is woken (or a
// spurious wake-up), and locks it again before returning. Callers test their state in a loop.
void WaitSignal(ThreadSignal* signal, SignalCondition condition);

// Wakes one thread waiting for the condition; nothing when none waits.
void WakeOne(ThreadSignal* signal, SignalCondition condition);

// Wakes every thread waiting for the condition.
void WakeAll(ThreadSignal* signal, SignalCondition condition);

}  // namespace quillmar
