#include "archive/tar_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmar {
namespace {

struct ProgressCase {
  const char* label;
  std::uint64_t next;
  std::uint64_t length;
  std::int32_t expected;
};

class ProgressArithmetic : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressArithmetic, FivePlusNinetyTimesNextOverLength) {
  const ProgressCase& c = GetParam();
  EXPECT_EQ(ProgressAfterEntry(c.next, c.length), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressArithmetic,
    ::testing::Values(
        // A 100-byte file in a four-block archive: the next header lies two blocks in.
        ProgressCase{"HalfOfFourBlocks", 1024, 2048, 50},
        ProgressCase{"RoundsDown", 512, 1536, 35},
        ProgressCase{"LastEntryEndsAtTheEnd", 2048, 2048, 95},
        ProgressCase{"EndMarkerLeftAfterIt", 225u * 1024 * 1024, 225u * 1024 * 1024 + 1024, 94},
        // 90 * next needs more than 32 bits here; 64-bit arithmetic keeps the quotient right.
        ProgressCase{"LargeArchiveNoOverflow", 3000000000ull, 4000000000ull, 72},
        // An archive whose length is not a whole number of blocks: the last entry's padding
        // lies past the end, but the value still stops at 95.
        ProgressCase{"PaddingPastTheEndCapped", 1024, 612, 95}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.label); });

TEST(RaiseProgress, RaisesToAGreaterValue) {
  std::atomic<std::int32_t> progress{5};
  RaiseProgress(&progress, 50);
  EXPECT_EQ(progress.load(), 50);
}

TEST(RaiseProgress, NeverLowersNorRewritesAnEqualValue) {
  std::atomic<std::int32_t> progress{60};
  RaiseProgress(&progress, 40);
  EXPECT_EQ(progress.load(), 60);
  RaiseProgress(&progress, 60);
  EXPECT_EQ(progress.load(), 60);
}

}  // namespace
}  // namespace quillmar
