#include "platform/user_interface.h"

#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/posix_path.h"

namespace quillmar {
namespace {

// Without a window system every posted message lands in one process-wide queue that the main
// thread's loop drains.
std::mutex g_queueLock;
std::condition_variable g_queueReady;
std::deque<std::uint32_t> g_queue;

}  // namespace

void RestrictDllSearchToSystem() {}

void DeclarePerMonitorDpiAwareness() {}

ThreadId PrepareMessageQueue() {
  return static_cast<ThreadId>(gettid());
}

void PumpMessagesUntil(std::uint32_t stopMessage) {
  std::unique_lock<std::mutex> hold(g_queueLock);
  for (;;) {
    g_queueReady.wait(hold, [] { return !g_queue.empty(); });
    std::uint32_t message = g_queue.front();
    g_queue.pop_front();
    if (message == stopMessage) return;
  }
}

void PostToWindowOrThread(WindowHandle, ThreadId, std::uint32_t message) {
  std::lock_guard<std::mutex> hold(g_queueLock);
  g_queue.push_back(message);
  g_queueReady.notify_one();
}

void DestroyWindowHandle(WindowHandle) {}

void ShowErrorBox(const WideString& caption, const WideString& text) {
  std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
}

}  // namespace quillmar
