// The processor count is that of the processors the process may use, not of the machine: a
// process confined to one processor (taskset -c 0, start /affinity 1) counts one. Under Wine the
// process's mask is the system's own (GetProcessAffinityMask, SetProcessAffinityMask).
#include <gtest/gtest.h>

#include "platform/process_info.h"
#include "tests/platform/processor_affinity.h"

namespace quillmar {
namespace {

TEST(ProcessorCount, CountsTheProcessorsTheProcessMayUse) {
  const std::uint32_t all = ProcessorCount();
  ASSERT_GE(all, 1u);
  {
    test::ConfinedProcessors one(1);
    ASSERT_TRUE(one.confined);
    EXPECT_EQ(ProcessorCount(), 1u);
  }
  EXPECT_EQ(ProcessorCount(), all);
  if (all >= 3) {
    test::ConfinedProcessors some(all - 1);
    ASSERT_TRUE(some.confined);
    EXPECT_EQ(ProcessorCount(), all - 1);
  }
  EXPECT_EQ(ProcessorCount(), all);
}

}  // namespace
}  // namespace quillmar
