#include "platform/worker_thread.h"

#include <windows.h>
#include <process.h>

namespace quillmar {
namespace {

struct ThreadStart {
  void (*entry)(void*);  // the function the thread runs
  void* argument;        // its argument
};

unsigned __stdcall RunThread(void* raw) {
  // Copied and freed before entry runs: after a successful start the block belongs to the new
  // thread, after a failed one to StartWorkerThread.
  ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  start.entry(start.argument);
  return 0;
}

}  // namespace

ThreadHandle StartWorkerThread(void (*entry)(void* argument), void* argument) {
  auto* start = new ThreadStart{entry, argument};
  uintptr_t thread = _beginthreadex(nullptr, 0, RunThread, start, 0, nullptr);
  if (thread == 0) {
    delete start;
    return {};
  }
  return ThreadHandle(reinterpret_cast<void*>(thread));
}

void JoinWorkerThread(ThreadHandle thread) {
  WaitForSingleObject(static_cast<HANDLE>(thread.value), INFINITE);
  CloseHandle(static_cast<HANDLE>(thread.value));
}

}  // namespace quillmar
