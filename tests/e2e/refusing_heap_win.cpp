// The heap of a test stub whose worker thread is refused one heap request: with
// QUILLMAR_TEST_REFUSE_WORKER_REQUEST=N in its environment, the Nth request made on a thread
// other than the first one reaches that thread's dead end, as a real refusal would. Everything
// else is the bootstrap's own heap: the same forms of operator new and delete
// (allocation_forms.h) over RequestMemory (dead_end.h). Test stub only; never in the product.
#include <windows.h>

#include <atomic>

#include "platform/allocation_forms.h"

namespace {

const DWORD g_firstThread = GetCurrentThreadId();  // static initialisation runs on the first thread
std::atomic<long> g_refusedRequest{-1};            // N, 0 for none; -1 until read
std::atomic<long> g_workerRequests{0};             // requests made off the first thread so far

long RefusedRequest() {
  long refused = g_refusedRequest.load();
  if (refused >= 0) return refused;
  wchar_t digits[16];
  DWORD length = GetEnvironmentVariableW(L"QUILLMAR_TEST_REFUSE_WORKER_REQUEST", digits, 16);
  refused = 0;
  for (DWORD i = 0; i < length && i < 15 && digits[i] >= L'0' && digits[i] <= L'9'; ++i) {
    refused = refused * 10 + (digits[i] - L'0');
  }
  g_refusedRequest = refused;
  return refused;
}

}  // namespace

void* quillmar::ProgramHeapRequest(std::size_t size) {
  if (GetCurrentThreadId() != g_firstThread && g_workerRequests.fetch_add(1) + 1 == RefusedRequest()) {
    ReachDeadEnd();
  }
  return RequestMemory(size);
}
