#include <gtest/gtest.h>

#include <thread>

#include "platform/user_interface.h"

namespace quillmar {
namespace {

constexpr std::uint32_t kTestMessage = 0x8011;

// A worker's completion message still ends the loop when there is no window to post it to.
TEST(PostToWindowOrThread, WithoutAWindowTheLoopStillEnds) {
  ThreadId self = PrepareMessageQueue();
  std::thread worker([self] { PostToWindowOrThread(nullptr, self, kTestMessage); });
  PumpMessagesUntil(kTestMessage);
  worker.join();
}

TEST(PostToWindowOrThread, AWindowThatNoLongerExistsFallsBackToTheThread) {
  ThreadId self = PrepareMessageQueue();
  // A handle value that names no window.
  WindowHandle gone = reinterpret_cast<WindowHandle>(static_cast<std::uintptr_t>(0x7FFF0001));
  std::thread worker([self, gone] { PostToWindowOrThread(gone, self, kTestMessage); });
  PumpMessagesUntil(kTestMessage);
  worker.join();
}

}  // namespace
}  // namespace quillmar
