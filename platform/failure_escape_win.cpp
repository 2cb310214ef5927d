#include "platform/failure_escape.h"

#include <windows.h>

#include <cstdlib>

namespace quillmar {
namespace {

// The innermost run of a thread; the record lives in RunEscapable's frame. The jump buffer is
// the compiler's own (registers only): it leaves the abandoned frames without unwinding them,
// so no unwinder and no exception tables are involved.
struct EscapeRecord {
  void* jump[5];             // __builtin_setjmp's buffer
  EscapeRecord* enclosing;   // the run this one is nested in, or null
};

// One slot of thread-local storage holds each thread's innermost record. Taken before main, on
// the one thread that exists then.
const DWORD g_innermostRun = TlsAlloc();

EscapeRecord* InnermostRun() {
  return static_cast<EscapeRecord*>(TlsGetValue(g_innermostRun));
}

}  // namespace

bool RunEscapable(void (*body)(void* argument), void* argument) {
  EscapeRecord record;
  record.enclosing = InnermostRun();
  if (__builtin_setjmp(record.jump) != 0) {
    TlsSetValue(g_innermostRun, record.enclosing);
    return false;
  }
  TlsSetValue(g_innermostRun, &record);
  body(argument);
  TlsSetValue(g_innermostRun, record.enclosing);
  return true;
}

void EscapeFailedRequest() {
  EscapeRecord* run = g_innermostRun == TLS_OUT_OF_INDEXES ? nullptr : InnermostRun();
  if (run == nullptr) ExitProcess(1);
  __builtin_longjmp(run->jump, 1);
}

void* RequestMemory(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) EscapeFailedRequest();
  return memory;
}

void ReleaseMemory(void* memory) {
  std::free(memory);
}

}  // namespace quillmar
