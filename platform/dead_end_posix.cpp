#include "platform/dead_end.h"

#include <pthread.h>
#include <unistd.h>

#include "platform/fault_injection_posix.h"

namespace quillmar {
namespace {

// Static thread-local storage of the program: setting it requests nothing.
thread_local DeadEnd t_handler = nullptr;
thread_local void* t_argument = nullptr;

DeadEnd g_defaultHandler = nullptr;
void* g_defaultArgument = nullptr;

}  // namespace

void SetThreadDeadEnd(DeadEnd handler, void* argument) {
  t_handler = handler;
  // A null handler stores a null argument, whatever was passed.
  t_argument = handler != nullptr ? argument : nullptr;
}

void GetThreadDeadEnd(DeadEnd* handler, void** argument) {
  *handler = t_handler;
  *argument = t_argument;
}

void SetDefaultDeadEnd(DeadEnd handler, void* argument) {
  g_defaultHandler = handler;
  g_defaultArgument = handler != nullptr ? argument : nullptr;
}

void ReachDeadEnd() {
  // A handler that ends its thread, as EndCurrentThread does, keeps the default from running.
  if (t_handler != nullptr) t_handler(t_argument);
  if (g_defaultHandler != nullptr) g_defaultHandler(g_defaultArgument);
  EndProcess(1);  // a dead end that returned, or none at all
}

void EndCurrentThread() {
  pthread_exit(nullptr);
}

void EndProcess(int exitCode) {
  // Skips atexit handlers, static destructors and stdio flushing.
  _exit(exitCode);
}

bool HeapRequestRefusedForTesting() { return FaultInjected(FaultPoint::kHeapRequest); }

}  // namespace quillmar
