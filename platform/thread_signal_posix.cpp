#include "platform/thread_signal.h"

#include <pthread.h>

namespace quillmar {

struct ThreadSignal {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // held while the shared state changes
  pthread_cond_t condition = PTHREAD_COND_INITIALIZER;  // woken when it has changed
};

ThreadSignal* CreateThreadSignal() { return new ThreadSignal; }

void DestroyThreadSignal(ThreadSignal* signal) {
  if (signal == nullptr) return;
  pthread_cond_destroy(&signal->condition);
  pthread_mutex_destroy(&signal->lock);
  delete signal;
}

void LockSignal(ThreadSignal* signal) { pthread_mutex_lock(&signal->lock); }

void UnlockSignal(ThreadSignal* signal) { pthread_mutex_unlock(&signal->lock); }

void WaitSignal(ThreadSignal* signal) { pthread_cond_wait(&signal->condition, &signal->lock); }

void WakeAll(ThreadSignal* signal) { pthread_cond_broadcast(&signal->condition); }

}  // namespace quillmar
