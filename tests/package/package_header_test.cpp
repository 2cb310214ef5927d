/*
 * Runs byte strings through ReadPackageHeader, which must decide by length and magic alone and
 * hand back two little-endian lengths. A table covers accepted and refused headers; separate tests
 * cover a null pointer and the value of the magic constant.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/package_header.h"

namespace quillmar {
namespace {

// Refused rows carry zeros for both lengths, since the test compares them only after an accepted
// header.
struct HeaderCase {
  const char* name;            // case name
  std::string bytes;           // the resource
  bool accepted;               // header test result
  std::uint32_t compressedLength;
  std::uint32_t rawLength;
  // GoogleTest finds this friend by argument-dependent lookup and shows the case name in its
  // messages instead of dumping the object.
  friend void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }
};

// Low byte first: Word(0x01020304) gives the bytes 04 03 02 01.
std::string Word(std::uint32_t value) {
  std::string word(4, '\0');
  for (int i = 0; i < 4; ++i) word[i] = static_cast<char>(value >> (8 * i));
  return word;
}

class PackageHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PackageHeaderTest, AcceptsExactlyTheMagicWithSixteenBytes) {
  const HeaderCase& c = GetParam();
  PackageHeader header{};
  bool accepted = ReadPackageHeader(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                    static_cast<std::uint32_t>(c.bytes.size()), &header);
  EXPECT_EQ(accepted, c.accepted);
  if (accepted) {
    EXPECT_EQ(header.compressedLength, c.compressedLength);
    EXPECT_EQ(header.rawLength, c.rawLength);
  }
}

// A length of 0xFFFFFFFF in a 16-byte resource is accepted, so fitting the lengths to the real
// size is left to later decoding. FifteenBytes has the right magic and is one byte short.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageHeaderTest,
    ::testing::Values(
        HeaderCase{"SixteenBytesWithMagic", "QMBK" + Word(6) + Word(0) + Word(0), true, 6, 0},
        HeaderCase{"OtherFieldsAnything", "QMBK" + Word(0xFFFFFFFF) + Word(0x12345678) + Word(0xDEADBEEF), true,
                   0xFFFFFFFF, 0x12345678},
        HeaderCase{"LittleEndianFields", "QMBK" + Word(0x01020304) + Word(0x0A0B0C0D) + Word(0) + "tail", true,
                   0x01020304, 0x0A0B0C0D},
        HeaderCase{"FifteenBytes", "QMBK" + std::string(11, '\0'), false, 0, 0},
        HeaderCase{"Empty", "", false, 0, 0},
        HeaderCase{"MagicReversed", "KBMQ" + std::string(12, '\0'), false, 0, 0},
        HeaderCase{"MagicLowerCase", "qmbk" + std::string(12, '\0'), false, 0, 0},
        HeaderCase{"MagicShuffled", "MQBK" + std::string(12, '\0'), false, 0, 0}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(PackageHeader, NullDataIsRejected) {
  PackageHeader header{};
  // The size is ample, so only the null pointer can cause the refusal.
  EXPECT_FALSE(ReadPackageHeader(nullptr, 4096, &header));
}

TEST(PackageHeader, MagicWordIsTheFourLettersInOrder) {
  const std::uint8_t bytes[4] = {'Q', 'M', 'B', 'K'};
  std::uint32_t word = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  EXPECT_EQ(word, kPackageMagic);
}

}  // namespace
}  // namespace quillmar
