/*
 * Builds the signal from an exclusive SRW lock and two condition variables indexed by
 * SignalCondition's values. The state being waited for lives with the callers, who test and change
 * it under the lock.
 */
#include "platform/thread_signal.h"

#include <windows.h>

namespace quillmar {

struct ThreadSignal {
  SRWLOCK lock = SRWLOCK_INIT;                          // held while the shared state changes
  CONDITION_VARIABLE conditions[2] = {CONDITION_VARIABLE_INIT, CONDITION_VARIABLE_INIT};  // per SignalCondition
};

ThreadSignal* CreateThreadSignal() { return new ThreadSignal; }

// Neither an SRW lock nor a condition variable needs tearing down, so freeing the memory is
// enough.
void DestroyThreadSignal(ThreadSignal* signal) { delete signal; }

// SRW locks are not recursive: a thread that locks twice blocks itself.
void LockSignal(ThreadSignal* signal) { AcquireSRWLockExclusive(&signal->lock); }

void UnlockSignal(ThreadSignal* signal) { ReleaseSRWLockExclusive(&signal->lock); }

void WaitSignal(ThreadSignal* signal, SignalCondition condition) {
  SleepConditionVariableSRW(&signal->conditions[static_cast<int>(condition)], &signal->lock, INFINITE, 0);
}

void WakeOne(ThreadSignal* signal, SignalCondition condition) {
  WakeConditionVariable(&signal->conditions[static_cast<int>(condition)]);
}

void WakeAll(ThreadSignal* signal, SignalCondition condition) {
  WakeAllConditionVariable(&signal->conditions[static_cast<int>(condition)]);
}

}  // namespace quillmar
