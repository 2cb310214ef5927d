#include "platform/dead_end.h"

#include <windows.h>

namespace quillmar {
namespace {

// Two slots of thread-local storage hold each thread's dead end and its argument. Taken before
// main, on the one thread that exists then, so they are among the first slots, whose values
// live in the thread's own block: TlsSetValue on them requests no memory.
const DWORD g_handlerSlot = TlsAlloc();
const DWORD g_argumentSlot = TlsAlloc();

DeadEnd g_defaultHandler = nullptr;
void* g_defaultArgument = nullptr;

bool HaveSlots() { return g_handlerSlot != TLS_OUT_OF_INDEXES && g_argumentSlot != TLS_OUT_OF_INDEXES; }

}  // namespace

void SetThreadDeadEnd(DeadEnd handler, void* argument) {
  if (!HaveSlots()) return;
  TlsSetValue(g_handlerSlot, reinterpret_cast<void*>(handler));
  TlsSetValue(g_argumentSlot, handler != nullptr ? argument : nullptr);
}

void GetThreadDeadEnd(DeadEnd* handler, void** argument) {
  *handler = HaveSlots() ? reinterpret_cast<DeadEnd>(TlsGetValue(g_handlerSlot)) : nullptr;
  *argument = HaveSlots() ? TlsGetValue(g_argumentSlot) : nullptr;
}

void SetDefaultDeadEnd(DeadEnd handler, void* argument) {
  g_defaultHandler = handler;
  g_defaultArgument = handler != nullptr ? argument : nullptr;
}

void ReachDeadEnd() {
  DeadEnd handler = HaveSlots() ? reinterpret_cast<DeadEnd>(TlsGetValue(g_handlerSlot)) : nullptr;
  if (handler != nullptr) handler(TlsGetValue(g_argumentSlot));
  if (g_defaultHandler != nullptr) g_defaultHandler(g_defaultArgument);
  EndProcess(1);  // a dead end that returned, or none at all
}

void EndCurrentThread() {
  ExitThread(0);
}

void EndProcess(int exitCode) {
  ExitProcess(static_cast<UINT>(exitCode));
}

bool HeapRequestRefusedForTesting() { return false; }

}  // namespace quillmar
