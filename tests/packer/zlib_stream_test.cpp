// The compressed stream: chunks compressed apart on several threads join into one zlib stream
// that zlib (header, DEFLATE data, Adler-32) and the bootstrap's own decoder read back to the
// input, each chunk decodes on its own where its start says, and the bytes are the same whatever
// the number of threads.
#include "tools/pack/zlib_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "inflate/inflate.h"
#include "tests/platform/processor_affinity.h"

namespace quillmar {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Content { kText, kRandom, kZeros };

// Text-like runs (compressed as Huffman blocks), random runs (stored blocks) or zeros (long matches).
Bytes Make(Content content, std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes data(size);
  const char* words[] = {"quillmar ", "runtime ", "installer ", "package ", "bootstrap ", "中文 "};
  std::size_t i = 0;
  while (i < size) {
    if (content == Content::kZeros) {
      data[i++] = 0;
    } else if (content == Content::kRandom) {
      data[i++] = static_cast<std::uint8_t>(generator());
    } else {
      const std::string word = words[generator() % 6];
      for (std::size_t k = 0; k < word.size() && i < size; ++k) data[i++] = static_cast<std::uint8_t>(word[k]);
      if (generator() % 50 == 0) {
        for (int k = 0; k < 300 && i < size; ++k) data[i++] = static_cast<std::uint8_t>(generator());
      }
    }
  }
  return data;
}

Bytes Compress(const Bytes& data, CompressionSettings settings, std::vector<std::uint32_t>* chunkStarts = nullptr) {
  Bytes stream;
  std::string error;
  EXPECT_TRUE(CompressZlibStream(data.data(), data.size(), settings, &stream, chunkStarts, &error)) << error;
  return stream;
}

// Each chunk, handed alone to zlib's raw inflate with an empty window, decodes to exactly its
// share of the data; every chunk but the last stops without a final block, at its last byte.
void ExpectChunksDecodeAlone(const Bytes& stream, const std::vector<std::uint32_t>& starts, const Bytes& data) {
  const std::size_t chunks = std::max<std::size_t>(1, (data.size() + kCompressionChunkSize - 1) / kCompressionChunkSize);
  ASSERT_EQ(starts.size(), chunks - 1);
  const std::size_t deflateLength = stream.size() - 6;
  for (std::size_t i = 0; i < chunks; ++i) {
    SCOPED_TRACE("chunk " + std::to_string(i));
    const std::size_t begin = i == 0 ? 0 : starts[i - 1];
    const std::size_t end = i + 1 == chunks ? deflateLength : starts[i];
    ASSERT_LT(begin, end);
    const std::size_t share = std::min(kCompressionChunkSize, data.size() - i * kCompressionChunkSize);
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
    Bytes out(share + 1);
    z.next_in = const_cast<Bytef*>(stream.data() + 2 + begin);
    z.avail_in = static_cast<uInt>(end - begin);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_SYNC_FLUSH);
    EXPECT_EQ(status, i + 1 == chunks ? Z_STREAM_END : Z_OK);
    EXPECT_EQ(z.avail_in, 0u);
    EXPECT_EQ(z.total_out, share);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(share),
                           data.begin() + static_cast<std::ptrdiff_t>(i * kCompressionChunkSize)));
    inflateEnd(&z);
  }
}

// zlib checks the header and the Adler-32 trailer as well as the DEFLATE data.
void ExpectZlibReads(const Bytes& stream, const Bytes& data) {
  Bytes out(data.size() + 1);
  uLongf length = static_cast<uLongf>(out.size());
  ASSERT_EQ(uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
  out.resize(length);
  EXPECT_TRUE(out == data);
}

// The bootstrap's decoder reads exactly what it is handed: the data between header and trailer.
void ExpectBootstrapDecoderReads(const Bytes& stream, const Bytes& data) {
  ASSERT_GE(stream.size(), 6u);
  Bytes out(data.size());
  std::uint64_t produced = 0;
  ASSERT_TRUE(InflateRaw(stream.data() + 2, stream.size() - 6, out.data(), out.size(), &produced));
  EXPECT_EQ(produced, data.size());
  EXPECT_TRUE(out == data);
}

struct StreamCase {
  const char* label;
  Content content;
  std::size_t size;
};

class ZlibStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ZlibStreamTest, JoinedChunksReadBackAndDoNotDependOnTheThreads) {
  const Bytes data = Make(GetParam().content, GetParam().size, 7);
  std::vector<std::uint32_t> starts;
  const Bytes many = Compress(data, CompressionSettings{false, 5}, &starts);
  ExpectZlibReads(many, data);
  ExpectBootstrapDecoderReads(many, data);
  ExpectChunksDecodeAlone(many, starts, data);
  EXPECT_TRUE(Compress(data, CompressionSettings{false, 1}) == many) << "one thread gave other bytes than five";
  EXPECT_TRUE(Compress(data, CompressionSettings{}) == many) << "one thread per core gave other bytes than five";
}

constexpr std::size_t kChunk = kCompressionChunkSize;
INSTANTIATE_TEST_SUITE_P(
    Sizes, ZlibStreamTest,
    ::testing::Values(StreamCase{"Empty", Content::kText, 0}, StreamCase{"OneByte", Content::kText, 1},
                      StreamCase{"TextJustBelowAChunk", Content::kText, kChunk - 1},
                      StreamCase{"TextOneChunk", Content::kText, kChunk},
                      StreamCase{"TextOneChunkAndAByte", Content::kText, kChunk + 1},
                      StreamCase{"TextFourChunksAndSome", Content::kText, 4 * kChunk + 12345},
                      StreamCase{"RandomThreeChunksAndSome", Content::kRandom, 3 * kChunk + 777},
                      StreamCase{"ZerosThreeChunks", Content::kZeros, 3 * kChunk}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.label); });

TEST(ZlibStreamBest, OnePieceReadsBack) {
  const Bytes data = Make(Content::kText, 2 * kChunk + 99, 8);
  std::vector<std::uint32_t> starts = {1};
  const Bytes best = Compress(data, CompressionSettings{true, 0}, &starts);
  EXPECT_TRUE(starts.empty()) << "one piece has no chunks to index";
  ExpectZlibReads(best, data);
  ExpectBootstrapDecoderReads(best, data);
  EXPECT_NE(ZlibStreamCompressorName(CompressionSettings{true, 0}).find("one thread"), std::string::npos);
}

// Without a thread count the chunks take one thread per processor that the process may use.
TEST(ZlibStreamThreads, OnePerProcessorTheProcessMayUse) {
  test::ConfinedProcessors one(1);
  ASSERT_TRUE(one.confined);
  const std::string name = ZlibStreamCompressorName(CompressionSettings{false, 0});
  EXPECT_TRUE(name.ends_with(" on 1 thread")) << name;
}

}  // namespace
}  // namespace quillmar
