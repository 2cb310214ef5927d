// Streams made by zlib once and kept as files: the decoders give the generated data back on
// every platform, the cross-built one under Wine included.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/inflate/decoders.h"
#include "tests/inflate/test_data.h"

namespace quillmar {
namespace {

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  // Binary mode matters on Windows, where text mode would turn CR LF pairs into LF and could stop
  // at a 0x1A byte.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty vector, which the test reports through its check
  // for an empty stream.
  if (file == nullptr) return bytes;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

class InflateGolden : public testing::TestWithParam<test::GoldenStream> {};

TEST_P(InflateGolden, DecodesToTheGeneratedData) {
  const test::GoldenStream& g = GetParam();
  std::vector<std::uint8_t> stream = ReadWholeFile(std::string(QUILLMAR_INFLATE_DATA_DIR "/") + g.name + ".deflate");
  ASSERT_FALSE(stream.empty()) << g.name;
  std::vector<std::uint8_t> data = test::MakeTestData(g.kind, g.size, g.seed);
  for (const test::Decoder& decoder : test::Decoders()) {
    // Seven spare bytes show that the produced count is the data's length, not the buffer's
    // capacity.
    test::Outcome outcome = test::RunDecoder(decoder.inflate, stream, data.size() + 7);
    ASSERT_TRUE(outcome.ok) << decoder.name;
    ASSERT_EQ(outcome.produced, data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), outcome.output.begin())) << decoder.name;
    test::Outcome exact = test::RunDecoder(decoder.inflate, stream, data.size());
    EXPECT_TRUE(exact.ok);
    // One byte too few must fail without storing a count. The data needs at least one byte, since
    // size() - 1 would wrap round at zero.
    test::Outcome shortOne = test::RunDecoder(decoder.inflate, stream, data.size() - 1);
    EXPECT_FALSE(shortOne.ok);
    EXPECT_EQ(shortOne.produced, test::kProducedUntouched);
    // Dropping the last byte must cause a failure, so a kept file may hold nothing after its final
    // block.
    std::vector<std::uint8_t> cut(stream.begin(), stream.end() - 1);
    test::Outcome truncated = test::RunDecoder(decoder.inflate, cut, data.size());
    EXPECT_FALSE(truncated.ok);
    EXPECT_EQ(truncated.produced, test::kProducedUntouched);
  }
}

// The stream's name is both the file name and the test name suffix, so it must be unique and valid
// in a GoogleTest name.
INSTANTIATE_TEST_SUITE_P(Files, InflateGolden, testing::ValuesIn(test::GoldenStreams()),
                         [](const testing::TestParamInfo<test::GoldenStream>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillmar
