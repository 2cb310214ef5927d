#include "archive/tar_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/archive/ustar_writer.h"

namespace quillmar {
namespace {

TarHeaderBlock BlockOf(const std::string& bytes) {
  TarHeaderBlock block;
  std::memcpy(&block, bytes.data(), sizeof(block));
  return block;
}

struct SizeCase {
  const char* label;
  std::string field;  // the 12 raw bytes of the size field
  std::uint32_t expected;
};

class TarSizeRule : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TarSizeRule, ReadsTheFieldAsTheRuleSays) {
  const SizeCase& c = GetParam();
  ASSERT_EQ(c.field.size(), 12u);
  char field[12];
  std::memcpy(field, c.field.data(), 12);
  EXPECT_EQ(ReadTarSize(field), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TarSizeRule,
    ::testing::Values(
        SizeCase{"ElevenDigitsThenNul", std::string("00000001750\0", 12), 01750},
        SizeCase{"LeadingBlanksTrailingBlank", std::string("      1750 \0", 12), 01750},
        SizeCase{"LeadingBlanksTrailingNul", std::string("       1750\0", 12), 01750},
        SizeCase{"OnlyBlanks", std::string(12, ' '), 0},
        SizeCase{"OnlyNuls", std::string(12, '\0'), 0},
        SizeCase{"BlankBetweenRunsJoinsThem", std::string("0017 50\0\0\0\0\0", 12), 01750},
        SizeCase{"BaseTwoFiftySixMarkerReadsZero", std::string("\x80\0\0\0\0\0\0\0\0\0\x10\0", 12), 0},
        SizeCase{"LetterEndsTheScan", std::string("0017x5000000", 12), 017},
        SizeCase{"DigitEightEndsTheScan", std::string("0000001780\0\0", 12), 017},
        SizeCase{"TwelveDigitsAllRead", std::string("000000001000", 12), 01000},
        SizeCase{"LargestElevenDigits", std::string("37777777777\0", 12), 0xFFFFFFFFu},
        SizeCase{"WrapsModuloTwoToTheThirtyTwo", std::string("40000000001\0", 12), 1u}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.label); });

TEST(TarMemberName, NameAloneWhenPrefixEmpty) {
  test::UstarHeaderFields fields;
  fields.name = "dir/file.txt";
  EXPECT_EQ(AssembleMemberName(BlockOf(test::UstarHeader(fields))), "dir/file.txt");
}

TEST(TarMemberName, PrefixSlashName) {
  test::UstarHeaderFields fields;
  fields.name = "file.txt";
  fields.prefix = "usr/share";
  EXPECT_EQ(AssembleMemberName(BlockOf(test::UstarHeader(fields))), "usr/share/file.txt");
}

TEST(TarMemberName, FullWidthFieldsWithoutTerminatorsGive256Bytes) {
  test::UstarHeaderFields fields;
  fields.prefix = std::string(155, 'p');
  fields.name = std::string(100, 'n');
  std::string bytes = test::UstarHeader(fields);
  // The byte after each field is not a NUL, so a reader that ran on would pick it up.
  ASSERT_NE(bytes[100], '\0');
  bytes[500] = 'X';
  std::string member = AssembleMemberName(BlockOf(bytes));
  EXPECT_EQ(member.size(), 256u);
  EXPECT_EQ(member, std::string(155, 'p') + "/" + std::string(100, 'n'));
}

TEST(TarMemberName, FieldsStopAtTheirFirstNul) {
  std::string bytes = test::UstarHeader({});
  std::memcpy(&bytes[0], "a\0hidden", 8);
  std::memcpy(&bytes[345], "p\0junk", 6);
  EXPECT_EQ(AssembleMemberName(BlockOf(bytes)), "p/a");
}

TEST(TarHeader, ParsesNameSizeAndTypeFlag) {
  test::UstarHeaderFields fields;
  fields.name = "link";
  fields.size = 1234;
  fields.typeflag = '2';
  TarEntryHeader header = ParseTarHeader(BlockOf(test::UstarHeader(fields)));
  EXPECT_EQ(header.memberName, "link");
  EXPECT_EQ(header.size, 1234u);
  EXPECT_EQ(header.typeflag, '2');
}

TEST(TarHeader, EntrySpanCountsWholeDataBlocks) {
  EXPECT_EQ(TarEntrySpan(0), 512u);
  EXPECT_EQ(TarEntrySpan(1), 1024u);
  EXPECT_EQ(TarEntrySpan(512), 1024u);
  EXPECT_EQ(TarEntrySpan(513), 1536u);
  // Counted in 64 bits: the largest size does not wrap.
  EXPECT_EQ(TarEntrySpan(0xFFFFFFFFu), 512ull + 512ull * 8388608ull);
}

}  // namespace
}  // namespace quillmar
