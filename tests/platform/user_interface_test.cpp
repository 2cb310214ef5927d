#include <gtest/gtest.h>

#include <thread>

#include "platform/user_interface.h"

namespace quillmar {
namespace {

constexpr std::uint32_t kTestMessage = 0x8011;

// A worker's completion message still ends the loop when there is no window to post it to. (A
// window that is gone is shown with real windows in user_interface_test_win.cpp.)
TEST(PostToWindowOrThread, WithoutAWindowTheLoopStillEnds) {
  ThreadId self = PrepareMessageQueue();
  std::thread worker([self] { PostToWindowOrThread(WindowHandle(), self, kTestMessage); });
  PumpMessagesUntil(kTestMessage);
  worker.join();
}

}  // namespace
}  // namespace quillmar
