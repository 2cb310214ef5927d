/*
 * Pairs one mutex with two condition variables, picked by casting SignalCondition to an index, so
 * its values must stay 0 and 1. A wake-up is not remembered: waiters must test their state under
 * the lock before waiting, and that state must change under it too, or a wake can be lost.
 */
#include "platform/thread_signal.h"

#include <pthread.h>

namespace quillmar {

struct ThreadSignal {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // held while the shared state changes
  pthread_cond_t conditions[2] = {PTHREAD_COND_INITIALIZER, PTHREAD_COND_INITIALIZER};  // per SignalCondition
};

ThreadSignal* CreateThreadSignal() { return new ThreadSignal; }

void DestroyThreadSignal(ThreadSignal* signal) {
  if (signal == nullptr) return;
  // Destroying a condition with waiters or a locked mutex is undefined, so every user must have
  // left first.
  for (pthread_cond_t& condition : signal->conditions) pthread_cond_destroy(&condition);
  pthread_mutex_destroy(&signal->lock);
  delete signal;
}

void LockSignal(ThreadSignal* signal) { pthread_mutex_lock(&signal->lock); }

void UnlockSignal(ThreadSignal* signal) { pthread_mutex_unlock(&signal->lock); }

void WaitSignal(ThreadSignal* signal, SignalCondition condition) {
  pthread_cond_wait(&signal->conditions[static_cast<int>(condition)], &signal->lock);
}

void WakeOne(ThreadSignal* signal, SignalCondition condition) {
  pthread_cond_signal(&signal->conditions[static_cast<int>(condition)]);
}

void WakeAll(ThreadSignal* signal, SignalCondition condition) {
  pthread_cond_broadcast(&signal->conditions[static_cast<int>(condition)]);
}

}  // namespace quillmar
