#include "platform/worker_thread.h"

#include <pthread.h>

#include "platform/fault_injection_posix.h"

namespace quillmar {
namespace {

struct ThreadStart {
  void (*entry)(void*);  // the function the thread runs
  void* argument;        // its argument
  pthread_t thread;      // the running thread, joined by JoinWorkerThread
};

void* RunThread(void* raw) {
  auto* start = static_cast<ThreadStart*>(raw);
  start->entry(start->argument);
  return nullptr;
}

}  // namespace

ThreadHandle StartWorkerThread(void (*entry)(void* argument), void* argument) {
  if (FaultInjected(FaultPoint::kStartThread)) return {};
  auto* start = new ThreadStart{entry, argument, {}};
  if (pthread_create(&start->thread, nullptr, RunThread, start) != 0) {
    delete start;
    return {};
  }
  return ThreadHandle(start);
}

void JoinWorkerThread(ThreadHandle thread) {
  auto* start = static_cast<ThreadStart*>(thread.value);
  pthread_join(start->thread, nullptr);
  delete start;
}

}  // namespace quillmar
