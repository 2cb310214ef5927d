#include "platform/failure_escape.h"

#include <csetjmp>
#include <cstdlib>

#include "platform/fault_injection_posix.h"

namespace quillmar {
namespace {

// The innermost run of a thread; the record lives in RunEscapable's frame. The C library's
// jump (which the sanitizers follow) leaves the abandoned frames without unwinding them.
struct EscapeRecord {
  std::jmp_buf jump;        // where the failure lands
  EscapeRecord* enclosing;  // the run this one is nested in, or null
};

thread_local EscapeRecord* t_innermostRun = nullptr;

}  // namespace

bool RunEscapable(void (*body)(void* argument), void* argument) {
  EscapeRecord record;
  record.enclosing = t_innermostRun;
  if (setjmp(record.jump) != 0) {
    t_innermostRun = record.enclosing;
    return false;
  }
  t_innermostRun = &record;
  body(argument);
  t_innermostRun = record.enclosing;
  return true;
}

void EscapeFailedRequest() {
  EscapeRecord* run = t_innermostRun;
  if (run == nullptr) std::_Exit(1);
  std::longjmp(run->jump, 1);
}

void* RequestMemory(std::size_t size) {
  // Only requests inside a run count for the hook: the test program's own stay untouched.
  if (t_innermostRun != nullptr && FaultInjected(FaultPoint::kHeapRequest)) EscapeFailedRequest();
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) EscapeFailedRequest();
  return memory;
}

void ReleaseMemory(void* memory) {
  std::free(memory);
}

}  // namespace quillmar
