// Posting the worker's completion message to a real window: while the window exists the message
// is addressed to it; once the window is destroyed (the splash closed before the worker ended),
// the post falls back to the thread, and the message arrives addressed to no window.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/user_interface.h"

namespace quillmar {
namespace {

constexpr std::uint32_t kTestMessage = 0x8012;

// A message-only window: a real window handle, but no window on the display.
HWND MakeWindow() {
  return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Posts from another thread, as the worker does, and takes the message out of this thread's queue.
bool PostFromWorkerAndTake(HWND window, ThreadId self, MSG* message) {
  std::thread worker([window, self] { PostToWindowOrThread(WindowHandle(window), self, kTestMessage); });
  worker.join();
  return PeekMessageW(message, nullptr, kTestMessage, kTestMessage, PM_REMOVE) != 0;
}

TEST(PostToWindowOrThread, AnExistingWindowGetsTheMessage) {
  ThreadId self = PrepareMessageQueue();
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  MSG message;
  ASSERT_TRUE(PostFromWorkerAndTake(window, self, &message));
  EXPECT_EQ(message.hwnd, window);
  DestroyWindow(window);
}

TEST(PostToWindowOrThread, AWindowThatNoLongerExistsFallsBackToTheThread) {
  ThreadId self = PrepareMessageQueue();
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(DestroyWindow(window));
  ASSERT_FALSE(IsWindow(window));
  MSG message;
  ASSERT_TRUE(PostFromWorkerAndTake(window, self, &message)) << "the message was lost";
  EXPECT_EQ(message.hwnd, nullptr) << "not addressed to the thread";
  // Nothing else of it is left in the queue.
  EXPECT_FALSE(PeekMessageW(&message, nullptr, kTestMessage, kTestMessage, PM_REMOVE));
}

}  // namespace
}  // namespace quillmar
