/*
 * Checks the decoding of single tar header blocks and of pax extended header records against
 * hand-written expectations. Headers come from the ustar writer as byte strings, are often patched
 * at fixed offsets (148 for the checksum, 257 for the magic, 345 for the prefix), and pass through
 * BlockOf into the function under test. Pax text takes a second path: Record frames a keyword and
 * value, and ReadRecords hands the bytes to the parser. The malformed pax cases bypass Record,
 * since they need framing that it would not produce.
 */
#include "archive/tar_header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/archive/ustar_writer.h"

namespace quillmar {
namespace {

// Copies the bytes rather than casting the pointer, so alignment does not matter. The length is
// not checked: the string must hold at least sizeof(TarHeaderBlock) bytes or memcpy reads past its
// end.
TarHeaderBlock BlockOf(const std::string& bytes) {
  TarHeaderBlock block;
  std::memcpy(&block, bytes.data(), sizeof(block));
  return block;
}

struct SizeCase {
  const char* label;
  std::string field;  // the 12 raw bytes of the size field
  bool valid;         // well-formed octal below 4 GiB
  // The expected value is compared when valid is true; refused cases carry a 0 that nothing looks
  // at.
  std::uint32_t expected;
};

class TarSizeRule : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TarSizeRule, ReadsWellFormedOctalAndRefusesTheRest) {
  const SizeCase& c = GetParam();
  // Must stay an ASSERT: a shorter field has to end the test here, before the memcpy reads 12
  // bytes from it.
  ASSERT_EQ(c.field.size(), 12u);
  char field[12];
  std::memcpy(field, c.field.data(), 12);
  // A start value that no case expects. With 0 here, OnlyBlanks and OnlyNuls would pass even if
  // ReadTarSize returned true without storing a size.
  std::uint32_t size = 0xA5A5A5A5u;
  EXPECT_EQ(ReadTarSize(field, &size), c.valid);
  if (c.valid) {
    EXPECT_EQ(size, c.expected);
  }
}

// The explicit length 12 keeps the NULs, at which a plain literal conversion would stop. Octal
// 1750 is 512 + 448 + 40 = 1000. The upper limit is tested from both sides: 37777777777 is 2^32 -
// 1 and is read, 40000000000 is 2^32 and is refused. In DigitAfterTheNulIsRefused the literal is
// split because "\05" would be one octal escape instead of a NUL and a digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TarSizeRule,
    ::testing::Values(
        SizeCase{"ElevenDigitsThenNul", std::string("00000001750\0", 12), true, 01750},
        SizeCase{"LeadingBlanksTrailingBlank", std::string("      1750 \0", 12), true, 01750},
        SizeCase{"LeadingBlanksTrailingNul", std::string("       1750\0", 12), true, 01750},
        SizeCase{"DigitsThenBlankThenNuls", std::string("1750 \0\0\0\0\0\0\0", 12), true, 01750},
        SizeCase{"OnlyBlanks", std::string(12, ' '), true, 0},
        SizeCase{"OnlyNuls", std::string(12, '\0'), true, 0},
        SizeCase{"TwelveDigitsAllRead", std::string("000000001000", 12), true, 01000},
        SizeCase{"LargestElevenDigits", std::string("37777777777\0", 12), true, 0xFFFFFFFFu},
        SizeCase{"BlankBetweenRunsIsRefused", std::string("0017 50\0\0\0\0\0", 12), false, 0},
        SizeCase{"DigitAfterTheNulIsRefused", std::string("0017\0" "5\0\0\0\0\0\0", 12), false, 0},
        SizeCase{"BaseTwoFiftySixIsRefused", std::string("\x80\0\0\0\0\0\0\0\0\0\x10\0", 12), false, 0},
        SizeCase{"NegativeBaseTwoFiftySixIsRefused", std::string(12, '\xFF'), false, 0},
        SizeCase{"LetterIsRefused", std::string("0017x5000000", 12), false, 0},
        SizeCase{"DigitEightIsRefused", std::string("0000001780\0\0", 12), false, 0},
        SizeCase{"SignIsRefused", std::string("+0000001750\0", 12), false, 0},
        SizeCase{"FourGibIsRefused", std::string("40000000000\0", 12), false, 0},
        SizeCase{"EightGibMinusOneIsRefused", std::string("77777777777\0", 12), false, 0},
        SizeCase{"TwelveDigitsOverFourGibIsRefused", std::string("777777777777", 12), false, 0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.label); });

// ---- Header checksum ----

TEST(TarChecksum, WriterChecksumMatches) {
  test::UstarHeaderFields fields;
  fields.name = "file.txt";
  fields.size = 1234;
  EXPECT_TRUE(TarChecksumMatches(BlockOf(test::UstarHeader(fields))));
}

// A flipped bit anywhere in the block, the checksum field included, is noticed.
TEST(TarChecksum, EveryFlippedBitIsNoticed) {
  test::UstarHeaderFields fields;
  fields.name = "dir/file.txt";
  fields.size = 99;
  fields.prefix = "a/prefix";
  const std::string bytes = test::UstarHeader(fields);
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = bytes;
      // Outside the checksum field one flipped bit moves the byte sum by 1 to 128, and no second
      // change can cancel it.
      damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
      // Within the checksum field a NUL may turn into a blank or back, and the leading zero
      // into a leading blank: the same number.
      const bool sameNumber = i >= 148 && i < 156 && ((bytes[i] == '\0' && damaged[i] == ' ') ||
                                                      (bytes[i] == ' ' && damaged[i] == '\0') ||
                                                      (i == 148 && bytes[i] == '0' && damaged[i] == ' '));
      // NUL and blank (0x20) differ in one bit, and so do '0' (0x30) and blank, so single flips do
      // reach these forms. The stored number is unchanged and the header rightly still matches.
      if (sameNumber) continue;
      EXPECT_FALSE(TarChecksumMatches(BlockOf(damaged))) << "byte " << i << " bit " << bit;
    }
  }
}

// Some writers summed the bytes as signed characters; that sum is accepted too.
TEST(TarChecksum, SignedSumIsAccepted) {
  test::UstarHeaderFields fields;
  fields.name = "\xE4\xBD\xA0\xE5\xA5\xBD.txt";  // bytes from 0x80 up make the two sums differ
  std::string bytes = test::UstarHeader(fields);
  // The checksum is defined with its own field counted as eight blanks, so they must be in place
  // before summing.
  std::memset(&bytes[148], ' ', 8);
  long sum = 0;
  // The cast fixes the sign whatever plain char is on the platform. Six name bytes are 0x80 or
  // above, so this sum is 6 * 256 = 1536 below the unsigned one.
  for (char c : bytes) sum += static_cast<signed char>(c);
  char field[9];
  std::snprintf(field, sizeof(field), "%06lo", sum);
  // Seven bytes are six digits and the NUL; the eighth byte of the field stays a blank from the
  // memset.
  std::memcpy(&bytes[148], field, 7);
  EXPECT_TRUE(TarChecksumMatches(BlockOf(bytes)));
  // Changes the last of the six digits, which moves the stored number by at most 7. That is too
  // little to reach the unsigned sum 1536 higher, so neither sum can match.
  bytes[148 + 5] = static_cast<char>(bytes[148 + 5] == '0' ? '1' : '0');
  EXPECT_FALSE(TarChecksumMatches(BlockOf(bytes)));
}

TEST(TarChecksum, FieldFormsOfOtherWriters) {
  test::UstarHeaderFields fields;
  fields.name = "f";
  std::string bytes = test::UstarHeader(fields);
  // The field is blanked in a copy first, so the sum is right whether or not TarHeaderChecksum
  // does the blanking itself.
  const unsigned sum = TarHeaderChecksum(BlockOf([&] {
    std::string blank = bytes;
    std::memset(&blank[148], ' ', 8);
    return blank;
  }()));
  char text[16];
  for (const char* format : {"%06o%c ", "%07o%c", " %05o%c ", "%o%c      "}) {
    std::snprintf(text, sizeof(text), format, sum, '\0');
    // Copies a fixed 8 bytes because %c writes a NUL inside the text, where a string copy would
    // stop and lose what follows.
    std::memcpy(&bytes[148], text, 8);
    EXPECT_TRUE(TarChecksumMatches(BlockOf(bytes))) << format;
  }
  std::memcpy(&bytes[148], "        ", 8);  // no number at all
  EXPECT_FALSE(TarChecksumMatches(BlockOf(bytes)));
}

// With an empty prefix no slash is put in front; "/dir/file.txt" would be an absolute name.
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
  // The prefix starts at 345 and is 155 bytes wide, so 500 is the first byte after it. The longest
  // name is therefore 155 + 1 + 100 = 256 bytes.
  bytes[500] = 'X';
  std::string member = AssembleMemberName(BlockOf(bytes));
  EXPECT_EQ(member.size(), 256u);
  EXPECT_EQ(member, std::string(155, 'p') + "/" + std::string(100, 'n'));
}

TEST(TarMemberName, FieldsStopAtTheirFirstNul) {
  std::string bytes = test::UstarHeader({});
  // Patching after the header was built leaves its stored checksum stale; assembling a name does
  // not depend on it.
  std::memcpy(&bytes[0], "a\0hidden", 8);
  std::memcpy(&bytes[345], "p\0junk", 6);
  EXPECT_EQ(AssembleMemberName(BlockOf(bytes)), "p/a");
}

TEST(TarMemberName, OlderGnuHeadersHaveNoPrefix) {
  test::UstarHeaderFields fields;
  fields.name = "file.txt";
  fields.prefix = "\x01\x02times";  // where that form keeps access and change times
  std::string bytes = test::UstarHeader(fields);
  // The eight bytes cover magic and version together. This form, with two blanks and a NUL, is
  // what tells the reader to leave the prefix area out of the name.
  std::memcpy(&bytes[257], "ustar  \0", 8);
  EXPECT_EQ(AssembleMemberName(BlockOf(bytes)), "file.txt");
}

TEST(TarHeader, ParsesNameSizeTypeFlagAndLinkName) {
  test::UstarHeaderFields fields;
  fields.name = "link";
  fields.size = 1234;
  fields.typeflag = '2';
  fields.linkname = "target/of/the\0hidden";
  TarEntryHeader header = ParseTarHeader(BlockOf(test::UstarHeader(fields)));
  EXPECT_EQ(header.memberName, "link");
  EXPECT_TRUE(header.sizeValid);
  EXPECT_EQ(header.size, 1234u);
  EXPECT_EQ(header.typeflag, '2');
  EXPECT_EQ(header.linkName, "target/of/the");
  fields.linkname = std::string(100, 'l');  // the whole field, no terminator
  EXPECT_EQ(ParseTarHeader(BlockOf(test::UstarHeader(fields))).linkName, std::string(100, 'l'));
  fields.sizeField = "12x";
  // A bad size does not stop the parse: the header still comes back, and sizeValid has to be
  // consulted before size is used.
  EXPECT_FALSE(ParseTarHeader(BlockOf(test::UstarHeader(fields))).sizeValid);
}

// The span is the 512-byte header plus the data rounded up to whole blocks: 513 bytes take two
// blocks, so 512 + 1024 = 1536. The largest size fills 2^32 / 512 = 8388608 blocks, and a 32-bit
// total would wrap round to 512.
TEST(TarHeader, EntrySpanCountsWholeDataBlocks) {
  EXPECT_EQ(TarEntrySpan(0), 512u);
  EXPECT_EQ(TarEntrySpan(1), 1024u);
  EXPECT_EQ(TarEntrySpan(512), 1024u);
  EXPECT_EQ(TarEntrySpan(513), 1536u);
  // Counted in 64 bits: the largest size does not wrap.
  EXPECT_EQ(TarEntrySpan(0xFFFFFFFFu), 512ull + 512ull * 8388608ull);
}

// ---- Pax extended header records ----

std::string Record(const std::string& keywordAndValue) { return test::PaxRecord(keywordAndValue); }

// Passes the string's size along, so NULs inside the records reach the parser instead of ending
// the input.
bool ReadRecords(const std::string& records, PaxOverrides* overrides) {
  return ReadPaxRecords(reinterpret_cast<const std::uint8_t*>(records.data()), records.size(), overrides);
}

TEST(PaxRecords, PathLinkPathAndSizeAreTakenOthersPassedOver) {
  PaxOverrides overrides;
  // The path is 302 bytes, more than the 256 that prefix and name can hold together, and the size
  // is the largest that fits 32 bits.
  const std::string records = Record("mtime=1700000000.123456789") + Record("path=a/" + std::string(300, 'n')) +
                              Record("linkpath=target") + Record("size=4294967295") + Record("uid=0") +
                              Record("SCHILY.xattr.user.x=bin\0ary=");
  ASSERT_TRUE(ReadRecords(records, &overrides));
  EXPECT_TRUE(overrides.hasPath);
  EXPECT_EQ(overrides.path, "a/" + std::string(300, 'n'));
  EXPECT_TRUE(overrides.hasSize);
  EXPECT_EQ(overrides.size, 0xFFFFFFFFu);
  EXPECT_TRUE(overrides.hasLinkPath);
  EXPECT_EQ(overrides.linkPath, "target");
}

TEST(PaxRecords, LaterRecordWinsAndEmptyValueDrops) {
  PaxOverrides overrides;
  ASSERT_TRUE(ReadRecords(Record("path=first") + Record("path=second") + Record("size=7") + Record("size="),
                          &overrides));
  EXPECT_EQ(overrides.path, "second");
  // The empty value withdraws the 7 given just before it. The flag tells whether there is an
  // override; the number itself is not examined.
  EXPECT_FALSE(overrides.hasSize);
  // The same object is passed again with "second" still in it, so the empty value has to clear a
  // path left by an earlier call.
  ASSERT_TRUE(ReadRecords(Record("path="), &overrides));
  EXPECT_FALSE(overrides.hasPath);
  ASSERT_TRUE(ReadRecords(Record("linkpath=first") + Record("linkpath=second"), &overrides));
  EXPECT_EQ(overrides.linkPath, "second");
  ASSERT_TRUE(ReadRecords(Record("linkpath="), &overrides));
  EXPECT_FALSE(overrides.hasLinkPath);
}

TEST(PaxRecords, ValueMayHoldNewlinesAndEquals) {
  PaxOverrides overrides;
  // The record is "14 path=a=b\nc\n". The keyword ends at the first '=', and the value ends where
  // the length of 14 says, not at the first newline.
  ASSERT_TRUE(ReadRecords(Record("path=a=b\nc"), &overrides));
  EXPECT_EQ(overrides.path, "a=b\nc");
}

TEST(PaxRecords, NoRecordsIsFine) {
  PaxOverrides overrides;
  EXPECT_TRUE(ReadRecords("", &overrides));
  EXPECT_FALSE(overrides.hasPath);
  EXPECT_FALSE(overrides.hasSize);
}

// Records are raw text with the length written by hand, so that the length itself can be wrong.
struct MalformedCase {
  const char* label;
  std::string records;
};

class MalformedPaxRecords : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedPaxRecords, AreRefused) {
  PaxOverrides overrides;
  EXPECT_FALSE(ReadRecords(GetParam().records, &overrides));
}

// A record's length counts its own digits, the blank and the newline: "11 path=xy\n" is 2 + 1 + 7
// + 1. In LengthTooShort the ninth byte is 'y' where a newline is due. SizeFourGib is framed
// correctly at 19 bytes, so its value, one above the largest accepted, is what refuses it.
// TrailingGarbage shows that a good first record does not save the input when the bytes after it
// form no record.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedPaxRecords,
    ::testing::Values(MalformedCase{"LengthTooLong", "30 path=x\n"}, MalformedCase{"LengthTooShort", "9 path=xyz\n"},
                      MalformedCase{"LengthZero", "0 path=x\n"}, MalformedCase{"LengthBelowMinimum", "3 =\n"},
                      MalformedCase{"NoLength", " path=x\n"}, MalformedCase{"LengthNotDecimal", "1a path=x\n"},
                      MalformedCase{"SignedLength", "+11 path=x\n"}, MalformedCase{"NoBlank", "11path=xy\n"},
                      MalformedCase{"NoEquals", "10 pathxy\n"}, MalformedCase{"EmptyKeyword", "7 =abc\n"},
                      MalformedCase{"NoNewline", "11 path=xyz"}, MalformedCase{"TrailingGarbage", "11 path=xy\nzz"},
                      MalformedCase{"TrailingNuls", std::string("11 path=xy\n\0\0\0", 14)},
                      MalformedCase{"SizeNotDecimal", "12 size=12a\n"}, MalformedCase{"SizeNegative", "11 size=-1\n"},
                      MalformedCase{"SizeFourGib", "19 size=4294967296\n"},
                      MalformedCase{"PathWithNul", std::string("11 path=a\0b\n", 12)},
                      MalformedCase{"LinkPathWithNul", std::string("15 linkpath=a\0b\n", 16)},
                      MalformedCase{"SparseFile", "22 GNU.sparse.major=1\n"},
                      MalformedCase{"SparseMap", "30 GNU.sparse.map=0,10,20,10\n"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quillmar
