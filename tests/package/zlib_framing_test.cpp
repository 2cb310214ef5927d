// The zlib framing around the package's DEFLATE data: the 2-byte header as RFC 1950 allows it
// for this package, and the Adler-32 trailer compared with the decoded bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/package_header.h"
#include "package/zlib_framing.h"
#include "tests/bootstrap/test_package.h"

namespace quillmar {
namespace {

struct HeaderCase {
  const char* name;
  std::uint8_t cmf;
  std::uint8_t flg;
  bool acceptable;
};

class ZlibHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ZlibHeader, AcceptsDeflateWithASmallEnoughWindowAndNoDictionary) {
  const HeaderCase& c = GetParam();
  EXPECT_EQ(ZlibHeaderAcceptable(c.cmf, c.flg), c.acceptable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZlibHeader,
    ::testing::Values(HeaderCase{"Fastest", 0x78, 0x01, true}, HeaderCase{"Fast", 0x78, 0x5E, true},
                      HeaderCase{"Default", 0x78, 0x9C, true}, HeaderCase{"Best", 0x78, 0xDA, true},
                      HeaderCase{"SmallestWindow", 0x08, 0x1D, true}, HeaderCase{"Window16K", 0x68, 0x81, true},
                      HeaderCase{"CheckOffByOne", 0x78, 0x9D, false}, HeaderCase{"AllZero", 0x00, 0x00, false},
                      HeaderCase{"MethodNine", 0x79, 0x5D, false}, HeaderCase{"MethodFifteen", 0x7F, 0x4B, false},
                      HeaderCase{"WindowInfoEight", 0x88, 0x98, false},
                      HeaderCase{"WindowInfoFifteen", 0xF8, 0x81, false},
                      HeaderCase{"PresetDictionary", 0x78, 0xBB, false},
                      HeaderCase{"PresetDictionaryBest", 0x78, 0xF9, false}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Every acceptable header passes the FCHECK rule and every one that passes it with method 8,
// CINFO up to 7 and FDICT 0 is acceptable: the rule over all 65,536 pairs.
TEST(ZlibHeader, RuleOverEveryPair) {
  int accepted = 0;
  for (int cmf = 0; cmf < 256; ++cmf) {
    for (int flg = 0; flg < 256; ++flg) {
      bool expected = (cmf & 15) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
      ASSERT_EQ(ZlibHeaderAcceptable(static_cast<std::uint8_t>(cmf), static_cast<std::uint8_t>(flg)), expected)
          << cmf << " " << flg;
      accepted += expected;
    }
  }
  EXPECT_EQ(accepted, 8 * 4);  // 8 window sizes times 4 levels, each with one check value
}

std::vector<std::uint8_t> Raw(std::size_t size) {
  std::vector<std::uint8_t> raw(size);
  for (std::size_t i = 0; i < size; ++i) raw[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return raw;
}

bool Inflates(const std::vector<std::uint8_t>& stream, std::uint32_t rawLength) {
  std::vector<std::uint8_t> output(rawLength);
  return (DecodeZlibStream(stream.data(), static_cast<std::uint32_t>(stream.size()), output.data(), rawLength) == ZlibStreamVerdict::kDecoded);
}

// A stream of stored blocks: each damage the decoder alone would let through is caught.
struct DamageCase {
  const char* name;
  std::size_t offset;  // from the stream's start; counted from its end when `fromEnd`
  bool fromEnd;
  std::uint8_t mask;   // flipped bits
};

class DamagedStoredStream : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStoredStream, Fails) {
  const DamageCase& c = GetParam();
  const std::vector<std::uint8_t> raw = Raw(70000);  // two stored blocks
  std::vector<std::uint8_t> stream = test::StoredZlibStream(raw);
  ASSERT_TRUE(Inflates(stream, static_cast<std::uint32_t>(raw.size())));
  stream[c.fromEnd ? stream.size() - 1 - c.offset : c.offset] ^= c.mask;
  EXPECT_FALSE(Inflates(stream, static_cast<std::uint32_t>(raw.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStoredStream,
    ::testing::Values(DamageCase{"FirstDataByte", 7, false, 0x01}, DamageCase{"DataByteHighBit", 4000, false, 0x80},
                      DamageCase{"SecondBlockData", 65535 + 7 + 5 + 100, false, 0x10},
                      DamageCase{"LastDataByte", 4, true, 0x04}, DamageCase{"TrailerFirstByte", 3, true, 0x01},
                      DamageCase{"TrailerLastByte", 0, true, 0x80}, DamageCase{"HeaderMethod", 0, false, 0x01},
                      DamageCase{"HeaderCheck", 1, false, 0x01}, DamageCase{"HeaderDictionaryFlag", 1, false, 0x20}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(ZlibStream, EmptyArchiveNeedsTheTrailerOfNoBytes) {
  std::vector<std::uint8_t> stream = test::StoredZlibStream({});
  EXPECT_TRUE((DecodeZlibStream(stream.data(), static_cast<std::uint32_t>(stream.size()), nullptr, 0) == ZlibStreamVerdict::kDecoded));
  stream.back() ^= 1;
  EXPECT_FALSE((DecodeZlibStream(stream.data(), static_cast<std::uint32_t>(stream.size()), nullptr, 0) == ZlibStreamVerdict::kDecoded));
}

TEST(ZlibStream, ShorterThanItsFramingFails) {
  const std::uint8_t stream[] = {0x78, 0x9C, 0x03, 0x00, 0x00};
  EXPECT_FALSE((DecodeZlibStream(stream, 5, nullptr, 0) == ZlibStreamVerdict::kDecoded));
}

TEST(ZlibStream, WrongLengthFailsEvenWithTheRightTrailer) {
  const std::vector<std::uint8_t> raw = Raw(1000);
  const std::vector<std::uint8_t> stream = test::StoredZlibStream(raw);
  EXPECT_FALSE(Inflates(stream, 999));
  EXPECT_FALSE(Inflates(stream, 1001));
  EXPECT_TRUE(Inflates(stream, 1000));
}

}  // namespace
}  // namespace quillmar
