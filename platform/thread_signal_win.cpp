#include "platform/thread_signal.h"

#include <windows.h>

namespace quillmar {

struct ThreadSignal {
  SRWLOCK lock = SRWLOCK_INIT;                          // held while the shared state changes
  CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;  // woken when it has changed
};

ThreadSignal* CreateThreadSignal() { return new ThreadSignal; }

void DestroyThreadSignal(ThreadSignal* signal) { delete signal; }

void LockSignal(ThreadSignal* signal) { AcquireSRWLockExclusive(&signal->lock); }

void UnlockSignal(ThreadSignal* signal) { ReleaseSRWLockExclusive(&signal->lock); }

void WaitSignal(ThreadSignal* signal) { SleepConditionVariableSRW(&signal->condition, &signal->lock, INFINITE, 0); }

void WakeAll(ThreadSignal* signal) { WakeAllConditionVariable(&signal->condition); }

}  // namespace quillmar
