#include "platform/user_interface.h"

#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/posix_path.h"

namespace quillmar {
namespace {

// Without a window system every posted message lands in one process-wide queue that the main
// thread's loop drains. The queue is a fixed ring, so posting never asks the heap for memory
// (the worker posts after a failed request too); when it is full the oldest message goes, as
// the run posts one message and waits for it.
constexpr int kQueueCapacity = 64;
std::mutex g_queueLock;
std::condition_variable g_queueReady;
std::uint32_t g_queue[kQueueCapacity];
int g_queueFirst = 0;  // index of the oldest message
int g_queueCount = 0;  // messages waiting

}  // namespace

void RestrictDllSearchToSystem() {}

void DeclarePerMonitorDpiAwareness() {}

ThreadId PrepareMessageQueue() {
  return static_cast<ThreadId>(gettid());
}

void PumpMessagesUntil(std::uint32_t stopMessage) {
  std::unique_lock<std::mutex> hold(g_queueLock);
  for (;;) {
    g_queueReady.wait(hold, [] { return g_queueCount > 0; });
    std::uint32_t message = g_queue[g_queueFirst];
    g_queueFirst = (g_queueFirst + 1) % kQueueCapacity;
    --g_queueCount;
    if (message == stopMessage) return;
  }
}

void PostToWindowOrThread(WindowHandle, ThreadId, std::uint32_t message) {
  std::lock_guard<std::mutex> hold(g_queueLock);
  if (g_queueCount == kQueueCapacity) {
    g_queueFirst = (g_queueFirst + 1) % kQueueCapacity;
    --g_queueCount;
  }
  g_queue[(g_queueFirst + g_queueCount) % kQueueCapacity] = message;
  ++g_queueCount;
  g_queueReady.notify_one();
}

void DestroyWindowHandle(WindowHandle) {}

void ShowErrorBox(const WideString& caption, const WideString& text) {
  if (UserInterfaceSuppressed()) return;
  std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
}

}  // namespace quillmar
