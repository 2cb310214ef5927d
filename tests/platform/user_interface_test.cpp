#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/user_interface.h"

namespace quillmar {
namespace {

constexpr std::uint32_t kTestMessage = 0x8011;

// A worker's completion message still ends the loop when there is no window to post it to. (A
// window that is gone is shown with real windows in user_interface_test_win.cpp.)
// The loop runs on a thread of its own, so that a loop that never ends fails the test instead of
// hanging it.
TEST(PostToWindowOrThread, WithoutAWindowTheLoopStillEnds) {
  std::mutex mutex;
  std::condition_variable changed;
  bool ready = false;
  bool ended = false;
  ThreadId pumping{};
  std::thread loop([&] {
    const ThreadId self = PrepareMessageQueue();
    {
      std::lock_guard<std::mutex> lock(mutex);
      pumping = self;
      ready = true;
    }
    changed.notify_all();
    PumpMessagesUntil(kTestMessage);
    {
      std::lock_guard<std::mutex> lock(mutex);
      ended = true;
    }
    changed.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [&] { return ready; });
  lock.unlock();
  PostToWindowOrThread(WindowHandle(), pumping, kTestMessage);
  lock.lock();
  const bool endedInTime = changed.wait_for(lock, std::chrono::seconds(30), [&] { return ended; });
  lock.unlock();
  EXPECT_TRUE(endedInTime) << "the message loop did not end on the message posted to its thread";
  if (endedInTime) {
    loop.join();
  } else {
    loop.detach();  // still waiting for a message; the process ends it
  }
}

}  // namespace
}  // namespace quillmar
