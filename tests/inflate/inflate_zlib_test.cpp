// zlib-made streams of large and varied data decode to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "inflate/inflate.h"
#include "tests/inflate/decoders.h"
#include "tests/inflate/test_data.h"
#include "tests/inflate/zlib_support.h"

namespace quillmar {
namespace {

using test::DataKind;
using Bytes = std::vector<std::uint8_t>;

const char* KindName(DataKind kind) {
  switch (kind) {
    case DataKind::kRandom: return "Random";
    case DataKind::kText: return "Text";
    case DataKind::kBinary: return "Binary";
  }
  return "";
}

const char* const kStrategyNames[] = {"Default", "Filtered", "HuffmanOnly", "Rle", "Fixed"};

struct ZlibCase {
  DataKind kind;
  int level;
  int strategy;
};

void PrintTo(const ZlibCase& c, std::ostream* os) { *os << KindName(c.kind) << " " << c.level << " " << c.strategy; }

class InflateZlib : public testing::TestWithParam<ZlibCase> {};

// Decodes `stream` with every decoder into exactly `data.size()` bytes and into more room.
void ExpectDecodes(const Bytes& stream, const Bytes& data) {
  for (const test::Decoder& decoder : test::Decoders()) {
    for (std::uint64_t room : {std::uint64_t{0}, std::uint64_t{1000}}) {
      test::Outcome outcome = test::RunDecoder(decoder.inflate, stream, data.size() + room);
      ASSERT_TRUE(outcome.ok) << decoder.name;
      ASSERT_EQ(outcome.produced, data.size()) << decoder.name;
      ASSERT_TRUE(std::equal(data.begin(), data.end(), outcome.output.begin())) << decoder.name;
      // Nothing past the decoded data was changed, not even for a moment that shows.
      ASSERT_TRUE(std::all_of(outcome.output.begin() + data.size(), outcome.output.end(),
                              [](std::uint8_t b) { return b == test::kOutputFill; }))
          << decoder.name;
    }
    if (!data.empty()) {
      test::Outcome shortOutcome = test::RunDecoder(decoder.inflate, stream, data.size() - 1);
      EXPECT_FALSE(shortOutcome.ok) << decoder.name;
      EXPECT_EQ(shortOutcome.produced, test::kProducedUntouched);
    }
  }
}

TEST_P(InflateZlib, SameBytesAsTheInput) {
  const ZlibCase& c = GetParam();
  Bytes data = test::MakeTestData(c.kind, 300000, c.level * 7 + c.strategy);
  Bytes stream = test::ZlibDeflate(data, c.level, c.strategy);
  ExpectDecodes(stream, data);
}

// The checksum folded in block by block is zlib's Adler-32 of the whole output; a failed
// decode leaves it as it was.
TEST_P(InflateZlib, Adler32FoldedInWhileDecoding) {
  const ZlibCase& c = GetParam();
  Bytes data = test::MakeTestData(c.kind, 300000, c.level * 7 + c.strategy);
  Bytes stream = test::ZlibDeflate(data, c.level, c.strategy, 70000, 3);
  Bytes output(data.size());
  std::uint64_t produced = 0;
  std::uint32_t adler = 1;
  ASSERT_TRUE(InflateRawWithAdler32(stream.data(), stream.size(), output.data(), output.size(), &produced, &adler));
  EXPECT_EQ(adler, adler32_z(1, data.data(), data.size()));
  std::uint32_t untouched = 0x12345678;
  EXPECT_FALSE(InflateRawWithAdler32(stream.data(), stream.size(), output.data(), output.size() - 1, &produced,
                                     &untouched));
  EXPECT_EQ(untouched, 0x12345678u);
}

std::vector<ZlibCase> ZlibCases() {
  std::vector<ZlibCase> cases;
  for (DataKind kind : {DataKind::kRandom, DataKind::kText, DataKind::kBinary}) {
    for (int level = 0; level <= 9; ++level) {
      for (int strategy = 0; strategy < 5; ++strategy) {
        if (level == 0 && strategy != 0) continue;  // level 0 stores whatever the strategy
        cases.push_back({kind, level, strategy});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(LevelsAndStrategies, InflateZlib, testing::ValuesIn(ZlibCases()),
                         [](const testing::TestParamInfo<ZlibCase>& info) {
                           return std::string(KindName(info.param.kind)) + "_Level" + std::to_string(info.param.level) +
                                  "_" + kStrategyNames[info.param.strategy];
                         });

// Many blocks of every type in one stream: sync flushes, with level and strategy changing.
TEST(InflateZlibJoined, SyncFlushedPiecesWithChangingParameters) {
  Bytes data = test::MakeTestData(DataKind::kBinary, 400000, 99);
  Bytes text = test::MakeTestData(DataKind::kText, 200000, 98);
  data.insert(data.end(), text.begin(), text.end());
  for (std::size_t chunk : {std::size_t{1000}, std::size_t{33333}}) {
    ExpectDecodes(test::ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY, chunk, 3), data);
  }
}

// Streams from separate compressors, each ended by a sync flush but the last, laid end to end.
TEST(InflateZlibJoined, StreamsFromSeveralCompressors) {
  Bytes whole;
  Bytes joined;
  const int levels[] = {1, 9, 0, 6, 4};
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_DEFAULT_STRATEGY, Z_RLE, Z_FIXED};
  for (int k = 0; k < 5; ++k) {
    Bytes piece = test::MakeTestData(k % 2 ? DataKind::kText : DataKind::kBinary, 50000 + 10000 * k, 200 + k);
    Bytes stream = test::ZlibDeflate(piece, levels[k], strategies[k], k == 4 ? 0 : piece.size() + 1);
    if (k != 4) {
      // A single sync-flushed piece ends without a final block: flush it by hand.
      z_stream z{};
      deflateInit2(&z, levels[k], Z_DEFLATED, -15, 8, strategies[k]);
      stream.assign(deflateBound(&z, piece.size()) + 64, 0);
      z.next_in = piece.data();
      z.avail_in = static_cast<uInt>(piece.size());
      z.next_out = stream.data();
      z.avail_out = static_cast<uInt>(stream.size());
      deflate(&z, Z_SYNC_FLUSH);
      stream.resize(z.total_out);
      deflateEnd(&z);
    }
    whole.insert(whole.end(), piece.begin(), piece.end());
    joined.insert(joined.end(), stream.begin(), stream.end());
  }
  ExpectDecodes(joined, whole);
}

TEST(InflateZlibJoined, EmptyInput) {
  ExpectDecodes(test::ZlibDeflate(Bytes{}, 6, Z_DEFAULT_STRATEGY), Bytes{});
}

// Every cut of a few zlib streams fails for want of input, and *produced keeps the caller's
// value. The small streams change level and strategy every 1,200 bytes; the large ones are
// made in one piece, so that the fast decoder's window of the caller's bytes moves on several
// times inside one block, and are cut at every step-th byte.
TEST(InflateZlibCut, EveryByteOfAFewStreams) {
  struct Cut {
    DataKind kind;
    std::size_t size;
    int level;
    int strategy;
    std::size_t piece;  // bytes between changes of level and strategy; 0: one piece
    std::size_t step;
  };
  const Cut cuts[] = {{DataKind::kText, 3000, 6, Z_DEFAULT_STRATEGY, 1200, 1},
                      {DataKind::kBinary, 4000, 1, Z_FIXED, 1200, 1},
                      {DataKind::kRandom, 1500, 0, Z_DEFAULT_STRATEGY, 1200, 1},
                      {DataKind::kBinary, 5000, 9, Z_HUFFMAN_ONLY, 1200, 1},
                      {DataKind::kText, 300000, 6, Z_DEFAULT_STRATEGY, 0, 97},
                      {DataKind::kBinary, 200000, 6, Z_DEFAULT_STRATEGY, 0, 89}};
  for (const Cut& c : cuts) {
    Bytes data = test::MakeTestData(c.kind, c.size, c.size);
    Bytes stream = test::ZlibDeflate(data, c.level, c.strategy, c.piece, c.piece == 0 ? 0 : 2);
    for (std::size_t length = 0; length < stream.size(); length += c.step) {
      Bytes shorter(stream.begin(), stream.begin() + length);
      std::vector<test::Outcome> outcomes;
      for (const test::Decoder& decoder : test::Decoders()) {
        outcomes.push_back(test::RunDecoderWithReason(decoder, shorter, data.size()));
        ASSERT_FALSE(outcomes.back().ok) << decoder.name << " cut at " << length;
        ASSERT_EQ(outcomes.back().produced, test::kProducedUntouched);
        ASSERT_EQ(outcomes.back().failure, InflateFailure::kTruncatedInput) << decoder.name << " cut at " << length;
      }
      // Both stop at the same point: the same bytes written, the rest of the buffer untouched.
      ASSERT_EQ(outcomes[0].output, outcomes[1].output) << "cut at " << length;
    }
  }
}

}  // namespace
}  // namespace quillmar
