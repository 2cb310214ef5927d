// The escape of a failed request, with the program's own operator new and failure exits linked
// in as in the bootstrap: a refused allocation and a length the standard library cannot meet
// both leave the innermost run, on the host and under Wine.
#include "platform/failure_escape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quillmar {
namespace {

struct Steps {
  int reached = 0;          // how many steps ran
  char* memory = nullptr;   // what the allocation gave, kept so that it cannot be left out
};

void ReturnsNormally(void* raw) {
  static_cast<Steps*>(raw)->reached = 2;
}

void AllocatesTooMuch(void* raw) {
  auto* steps = static_cast<Steps*>(raw);
  steps->reached = 1;
  volatile std::size_t huge = std::size_t{1} << 62;  // more than any heap gives
  steps->memory = new char[huge];
  steps->reached = 2;
}

void AsksForTooLongAString(void* raw) {
  auto* steps = static_cast<Steps*>(raw);
  steps->reached = 1;
  std::u16string text;
  text.reserve(text.max_size() + 1);  // the library's length exit
  steps->reached = 2;
}

void NestsAFailingRun(void* raw) {
  auto* steps = static_cast<Steps*>(raw);
  Steps inner;
  steps->reached = RunEscapable(AllocatesTooMuch, &inner) ? 0 : 1;
  EXPECT_EQ(inner.reached, 1);
  // The outer run goes on after the inner one's failure, and allocates again.
  std::u16string text(1000, u'x');
  steps->reached = text.size() == 1000 ? 2 : 0;
}

TEST(FailureEscape, BodyThatReturnsGivesTrue) {
  Steps steps;
  EXPECT_TRUE(RunEscapable(ReturnsNormally, &steps));
  EXPECT_EQ(steps.reached, 2);
}

TEST(FailureEscape, RefusedAllocationLeavesTheRunWhereItWasMade) {
  Steps steps;
  EXPECT_FALSE(RunEscapable(AllocatesTooMuch, &steps));
  EXPECT_EQ(steps.reached, 1);
}

TEST(FailureEscape, LengthTheLibraryCannotMeetLeavesTheRun) {
  Steps steps;
  EXPECT_FALSE(RunEscapable(AsksForTooLongAString, &steps));
  EXPECT_EQ(steps.reached, 1);
}

TEST(FailureEscape, FailureLeavesOnlyTheInnermostRun) {
  Steps steps;
  EXPECT_TRUE(RunEscapable(NestsAFailingRun, &steps));
  EXPECT_EQ(steps.reached, 2);
  // After both runs, escapes no longer land in them: a new run still works.
  Steps again;
  EXPECT_FALSE(RunEscapable(AllocatesTooMuch, &again));
}

}  // namespace
}  // namespace quillmar

// The sanitizers would report the refused allocation instead of letting it fail.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
