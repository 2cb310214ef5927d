// Hand-made LZMA2 streams for the edges of the chunk layer and of the LZMA symbols, each with
// its exact result (stream_cases.h); every cut of the streams that decode; and a walk through
// every state of the LZMA state machine with every kind of symbol.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "tests/lzma/decode_outcome.h"
#include "tests/lzma/stream_cases.h"

namespace quillmar {
namespace {

using test::Bytes;
using test::StreamCase;

class Lzma2Stream : public testing::TestWithParam<StreamCase> {};

TEST_P(Lzma2Stream, GivesTheExpectedResult) {
  const StreamCase& c = GetParam();
  test::Made made = c.make();
  std::uint64_t capacity = c.Capacity(made);
  test::Outcome outcome = test::RunLzma2(made.stream, capacity);
  EXPECT_STREQ(test::FailureName(outcome.failure), test::FailureName(c.failure));
  ASSERT_EQ(outcome.ok, c.ok());
  // The boolean entry gives the same result.
  EXPECT_EQ(outcome.plainOk, outcome.ok);
  EXPECT_EQ(outcome.plainProduced, outcome.produced);
  if (!outcome.ok) {
    EXPECT_EQ(outcome.produced, test::kProducedUntouched);
    return;
  }
  Bytes expected = c.output ? test::Text(*c.output) : made.expected;
  if (c.output && !made.expected.empty()) {
    EXPECT_EQ(made.expected, expected) << "the writer's model and the case disagree";
  }
  ASSERT_EQ(outcome.produced, expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), outcome.output.begin()));
  for (std::uint64_t i = expected.size(); i < capacity; ++i) {
    ASSERT_EQ(outcome.output[i], test::kOutputFill) << "byte " << i << " was touched";
  }
}

INSTANTIATE_TEST_SUITE_P(HandMade, Lzma2Stream, testing::ValuesIn(test::StreamCases()),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Every cut of a hand-made stream that decodes fails for want of input and leaves *produced
// alone: a cut inside a header, inside a chunk's data or packed bytes, or before the end marker.
TEST(Lzma2StreamCut, EveryCutFails) {
  for (const StreamCase& c : test::StreamCases()) {
    if (!c.ok()) continue;
    test::Made made = c.make();
    if (made.stream.size() > 4096) continue;  // the large ones take too long cut at every byte
    std::uint64_t capacity = c.Capacity(made);
    for (std::size_t cut = 0; cut < made.stream.size(); ++cut) {
      Bytes shorter(made.stream.begin(), made.stream.begin() + cut);
      test::Outcome outcome = test::RunLzma2(shorter, capacity);
      ASSERT_FALSE(outcome.ok) << c.name << " cut at " << cut;
      ASSERT_EQ(outcome.produced, test::kProducedUntouched);
      ASSERT_STREQ(test::FailureName(outcome.failure), "TruncatedInput") << c.name << " cut at " << cut;
    }
  }
}

// The state machine: symbols chosen so that each of the 12 states is followed by each kind of
// symbol (literal, match, repeated match at rep0..rep3, short repeat), over chunks that carry
// the state from one to the next. A state the decoder got wrong picks the wrong probabilities,
// and the output goes astray.
TEST(LzmaStateMachine, EveryStateWithEveryKindOfSymbol) {
  test::Lzma2Builder b;
  b.BeginLzma(test::kResetDictionary);
  b.w.Literals("the state machine of the format: ");
  constexpr int kKinds = 7;  // literal, match, repeated match at rep0, rep1, rep2, rep3, short repeat
  std::set<std::pair<std::uint32_t, int>> seen;  // (state, kind) pairs written
  std::uint64_t random = 12345;
  auto next = [&random] {
    random = random * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(random >> 33);
  };
  for (int step = 1; step <= 100000 && seen.size() < 12 * kKinds; ++step) {
    std::uint32_t state = b.w.state;
    int kind = static_cast<int>(next() % kKinds);
    // Prefer a pair not yet seen.
    for (int k = 0; k < kKinds && seen.count({state, kind}) != 0; ++k) kind = (kind + 1) % kKinds;
    seen.insert({state, kind});
    std::uint32_t length = 2 + next() % 20;
    switch (kind) {
      case 0: b.w.Literal(static_cast<std::uint8_t>('a' + next() % 26)); break;
      case 1: b.w.Match(next() % static_cast<std::uint32_t>(b.w.dictionary.size()), length); break;
      case 6: b.w.ShortRep(); break;
      default: b.w.Rep(kind - 2, length); break;
    }
    if (step % 2000 == 0) {
      b.EndLzma();
      b.BeginLzma(test::kResetNothing);
    }
  }
  for (std::uint32_t state = 0; state < 12; ++state) {
    for (int kind = 0; kind < kKinds; ++kind) {
      EXPECT_EQ(seen.count({state, kind}), 1u) << "the walk missed state " << state << " with kind " << kind;
    }
  }
  b.EndLzma();
  b.End();
  test::Outcome outcome = test::RunLzma2(b.stream, b.expected.size());
  ASSERT_TRUE(outcome.ok) << test::FailureName(outcome.failure);
  EXPECT_EQ(outcome.output, b.expected);
}

}  // namespace
}  // namespace quillmar
