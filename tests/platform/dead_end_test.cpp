// The dead end of a failed request, with the program's own operator new and failure exits
// linked in as in the bootstrap: a refused allocation and a length the standard library cannot
// meet both end the thread's work where the request was made, through the dead end its owner
// set, or the process-wide default. Each case runs on a thread of its own, which the dead end
// ends; on the host and under Wine.
#include "platform/dead_end.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/worker_thread.h"

namespace quillmar {
namespace {

// What one thread did, filled by the thread and read after the join.
struct ThreadRecord {
  DeadEnd own;            // the dead end the thread sets; null: none
  void (*work)();         // what the thread does after setting it
  int reachedAfter = 0;   // 1 when the work went on past the failed request
  int ownDeadEnd = 0;     // times the thread's own dead end ran
  int defaultDeadEnd = 0; // times the default ran for this thread
};

thread_local ThreadRecord* t_record = nullptr;

[[noreturn]] void RecordOwnDeadEnd(void* argument) {
  ++static_cast<ThreadRecord*>(argument)->ownDeadEnd;
  EndCurrentThread();
}

[[noreturn]] void RecordDefaultDeadEnd(void*) {
  ++t_record->defaultDeadEnd;
  EndCurrentThread();
}

// Where the allocation's result goes, so that the compiler cannot leave the request out.
char* volatile g_kept = nullptr;

void AllocateTooMuch() {
  volatile std::size_t huge = std::size_t{1} << 62;  // more than any heap gives
  g_kept = new char[huge];
}

void AskForTooLongAString() {
  std::u16string text;
  text.reserve(text.max_size() + 1);  // the library's length exit
}

void RunRecordedThread(void* raw) {
  auto* record = static_cast<ThreadRecord*>(raw);
  t_record = record;
  if (record->own != nullptr) SetThreadDeadEnd(record->own, record);
  record->work();
  record->reachedAfter = 1;
}

ThreadRecord RunOnThread(DeadEnd own, void (*work)()) {
  ThreadRecord record;
  record.own = own;
  record.work = work;
  ThreadHandle thread = StartWorkerThread(RunRecordedThread, &record);
  EXPECT_TRUE(thread);
  if (thread) JoinWorkerThread(thread);
  return record;
}

class DeadEndTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDefaultDeadEnd(RecordDefaultDeadEnd, nullptr); }
  void TearDown() override { SetDefaultDeadEnd(nullptr, nullptr); }
};

TEST_F(DeadEndTest, RefusedAllocationEndsTheThreadInItsOwnDeadEnd) {
  ThreadRecord record = RunOnThread(RecordOwnDeadEnd, AllocateTooMuch);
  EXPECT_EQ(record.ownDeadEnd, 1);
  EXPECT_EQ(record.defaultDeadEnd, 0);
  EXPECT_EQ(record.reachedAfter, 0) << "the work went on past the failed request";
}

TEST_F(DeadEndTest, LengthTheLibraryCannotMeetEndsTheThreadInItsOwnDeadEnd) {
  ThreadRecord record = RunOnThread(RecordOwnDeadEnd, AskForTooLongAString);
  EXPECT_EQ(record.ownDeadEnd, 1);
  EXPECT_EQ(record.reachedAfter, 0);
}

TEST_F(DeadEndTest, ThreadWithoutADeadEndOfItsOwnTakesTheDefault) {
  ThreadRecord record = RunOnThread(nullptr, AllocateTooMuch);
  EXPECT_EQ(record.ownDeadEnd, 0);
  EXPECT_EQ(record.defaultDeadEnd, 1);
  EXPECT_EQ(record.reachedAfter, 0);
}

TEST_F(DeadEndTest, ClearedDeadEndFallsBackToTheDefault) {
  ThreadRecord record = RunOnThread(RecordOwnDeadEnd, [] {
    SetThreadDeadEnd(nullptr, nullptr);
    AllocateTooMuch();
  });
  EXPECT_EQ(record.ownDeadEnd, 0);
  EXPECT_EQ(record.defaultDeadEnd, 1);
}

TEST_F(DeadEndTest, RequestsThatAreMetGoOnAsUsual) {
  ThreadRecord record = RunOnThread(RecordOwnDeadEnd, [] {
    std::u16string text(1000, u'x');
    EXPECT_EQ(text.size(), 1000u);
  });
  EXPECT_EQ(record.ownDeadEnd, 0);
  EXPECT_EQ(record.defaultDeadEnd, 0);
  EXPECT_EQ(record.reachedAfter, 1);
}

}  // namespace
}  // namespace quillmar

// The sanitizers would report the refused allocation instead of letting it fail.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
