#include "tools/tree/tar_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quillmar {
namespace {

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

struct SplitCase {
  const char* label;
  std::string memberName;
  bool fits;
  std::string prefix;  // expected when it fits
};

class SplitTarNameTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTarNameTest, SplitsAtTheRightSlash) {
  const SplitCase& c = GetParam();
  TarNameSplit split;
  ASSERT_EQ(SplitTarName(c.memberName, &split), c.fits);
  if (!c.fits) return;
  EXPECT_EQ(std::string(split.prefix), c.prefix);
  EXPECT_LE(split.name.size(), kTarNameFieldSize);
  EXPECT_LE(split.prefix.size(), kTarPrefixFieldSize);
  // The slash at the split is stored in neither field, so joining the parts must put it back, and
  // only when there is a prefix.
  EXPECT_EQ(split.prefix.empty() ? std::string(split.name) : std::string(split.prefix) + "/" + std::string(split.name),
            c.memberName);
}

// The limits are 100 bytes for the name and 155 for the prefix, counted in bytes and not
// characters. In the case of three 60-byte parts, the first slash would leave a name of 121 bytes,
// while the second leaves 60 with a prefix of 121. A directory's final slash counts towards the
// name: 99 + 1 fits, 100 + 1 does not.
INSTANTIATE_TEST_SUITE_P(
    Names, SplitTarNameTest,
    ::testing::Values(
        SplitCase{"Short", "a/b.txt", true, ""},
        SplitCase{"ExactlyHundred", Repeat('n', 100), true, ""},
        SplitCase{"HundredAndOneWithoutSlash", Repeat('n', 101), false, ""},
        SplitCase{"LongDirectoryPart", Repeat('d', 150) + "/file", true, Repeat('d', 150)},
        SplitCase{"LastFittingSlashChosen", Repeat('a', 60) + "/" + Repeat('b', 60) + "/" + Repeat('c', 60), true,
                  Repeat('a', 60) + "/" + Repeat('b', 60)},
        SplitCase{"LargestForm", Repeat('p', 155) + "/" + Repeat('n', 100), true, Repeat('p', 155)},
        SplitCase{"PrefixOneTooLong", Repeat('p', 156) + "/" + Repeat('n', 100), false, ""},
        SplitCase{"NameOneTooLong", Repeat('p', 10) + "/" + Repeat('n', 101), false, ""},
        SplitCase{"DirectorySlashStaysInName", Repeat('p', 100) + "/" + Repeat('n', 99) + "/", true, Repeat('p', 100)},
        SplitCase{"DirectoryOfHundredAndSlash", Repeat('p', 20) + "/" + Repeat('n', 100) + "/", false, ""},
        SplitCase{"ChineseBytesCount", std::string(40, 'x') + "/" + [] {
          std::string s;
          for (int i = 0; i < 33; ++i) s += "\xE6\x96\x87";  // 99 bytes
          return s;
        }(), true, std::string(40, 'x')}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.label); });

// The header holds exactly the four fields the bootstrap reads, in the places it reads them,
// and a checksum that other tar readers accept.
TEST(WriteTarHeaderTest, FieldsSitWhereTheBootstrapReadsThem) {
  std::uint8_t block[kTarBlockSize];
  const std::string prefix = Repeat('p', 155);
  const std::string name = Repeat('n', 100);
  WriteTarHeader(TarNameSplit{prefix, name}, 0xFFFFFFFFull, kTarTypeRegular, block);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 100), name);  // no terminator when all 100 bytes are used
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 345), 155), prefix);
  // 0xFFFFFFFF is 37777777777 in octal, eleven digits, which with the terminator fills the 12-byte
  // field exactly.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 124), 12), std::string("37777777777") + '\0');
  EXPECT_EQ(block[156], '0');
  // The literal is in two pieces because "\000" would be read as a single octal escape.
  EXPECT_EQ(std::memcmp(block + 257, "ustar\0" "00", 8), 0);
  unsigned sum = 0;
  // The sum is taken with the eight bytes of the checksum field counted as spaces, since its value
  // is not known while summing.
  for (unsigned i = 0; i < kTarBlockSize; ++i) sum += (i >= 148 && i < 156) ? ' ' : block[i];
  EXPECT_EQ(std::strtoul(reinterpret_cast<char*>(block + 148), nullptr, 8), sum);
}

TEST(WriteTarHeaderTest, DirectoryEntryHasTypeFiveAndSizeZero) {
  std::uint8_t block[kTarBlockSize];
  WriteTarHeader(TarNameSplit{"", "sub/"}, 0, kTarTypeDirectory, block);
  EXPECT_STREQ(reinterpret_cast<char*>(block), "sub/");
  EXPECT_EQ(block[156], '5');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 124), 12), std::string("00000000000") + '\0');
  EXPECT_EQ(block[345], 0);  // no prefix
}

std::string ThirtyFiveChineseCharacters() {
  std::string name;
  for (int i = 0; i < 35; ++i) name += "\xE4\xB8\xAD";  // 中, 105 bytes in all
  return name;
}

// Data is rounded up to whole blocks: 513 bytes take two, so 512 + 1024 = 1536. In the last case
// the path has 602 bytes and its record 612, which needs two blocks between the two headers.
TEST(TarMemberSpanTest, PaxHeaderOnlyWhereTheNameDoesNotSplit) {
  EXPECT_EQ(TarMemberSpan("a.txt", 0), 512u);
  EXPECT_EQ(TarMemberSpan("a.txt", 513), 1536u);
  EXPECT_EQ(TarMemberSpan(Repeat('n', 100), 1), 1024u);
  // Header, one block of records, header, data.
  EXPECT_EQ(TarMemberSpan(Repeat('n', 101), 1), 2048u);
  EXPECT_EQ(TarMemberSpan(ThirtyFiveChineseCharacters(), 0), 1536u);
  // Records longer than a block take more blocks.
  EXPECT_EQ(TarMemberSpan(Repeat('d', 100) + "/" + Repeat('e', 100) + "/" + Repeat('f', 400), 0), 512u + 1536u);
}

TEST(PaxRecordTest, LengthCountsTheWholeRecord) {
  for (std::size_t size : {1u, 90u, 91u, 92u, 93u, 100u, 989u, 990u, 991u, 995u, 9990u, 9995u}) {
    const std::string record = PaxRecord("path", Repeat('x', size));
    EXPECT_EQ(std::to_string(record.size()) + " path=" + Repeat('x', size) + "\n", record) << size;
    const std::string link = PaxRecord("linkpath", Repeat('x', size));
    EXPECT_EQ(std::to_string(link.size()) + " linkpath=" + Repeat('x', size) + "\n", link) << size;
  }
}

// A name the ustar fields cannot hold: a pax header with its path record, then the entry's
// header; the bootstrap's reader takes the record's name and the header's size and type.
TEST(WriteTarMemberHeadersTest, LongNameGoesIntoAPaxRecord) {
  const std::string name = "dir/" + ThirtyFiveChineseCharacters();
  // The 0xEE fill makes bytes that were never written visible, which the check for zero padding
  // relies on.
  std::vector<std::uint8_t> out(TarMemberSpan(name, 0) + 512, 0xEE);
  const std::uint64_t written = WriteTarMemberHeaders(name, 77, kTarTypeRegular, out.data());
  // Three blocks of headers and record; the 77 bytes of data are not part of the count.
  ASSERT_EQ(written, 1536u);
  TarHeaderBlock pax, entry;
  std::memcpy(&pax, out.data(), 512);
  std::memcpy(&entry, out.data() + 1024, 512);
  EXPECT_TRUE(TarChecksumMatches(pax));
  EXPECT_TRUE(TarChecksumMatches(entry));
  const TarEntryHeader paxHeader = ParseTarHeader(pax);
  EXPECT_EQ(paxHeader.typeflag, kTarTypePaxExtended);
  ASSERT_TRUE(paxHeader.sizeValid);
  PaxOverrides overrides;
  ASSERT_TRUE(ReadPaxRecords(out.data() + 512, paxHeader.size, &overrides));
  EXPECT_TRUE(overrides.hasPath);
  EXPECT_EQ(overrides.path, name);
  EXPECT_FALSE(overrides.hasSize);
  // The record's block is padded with zeros.
  for (std::uint64_t i = 512 + paxHeader.size; i < 1024; ++i) ASSERT_EQ(out[i], 0) << i;
  const TarEntryHeader header = ParseTarHeader(entry);
  EXPECT_EQ(header.size, 77u);
  EXPECT_EQ(header.typeflag, kTarTypeRegular);
  // Its own name field holds whole characters of the name's end.
  EXPECT_EQ(header.memberName, name.substr(name.size() - 99));
}

// A hard link: size 0 and its target in the linkname field, or in a linkpath record when the
// field cannot hold it; the bootstrap's reader takes both names from where they are.
TEST(WriteTarMemberHeadersTest, HardLinkTargetsInTheFieldOrAPaxRecord) {
  struct Case {
    std::string name;
    std::string target;
    std::uint64_t span;  // headers only: a link has no data
  };
  const std::string longTarget = Repeat('t', 60) + "/" + ThirtyFiveChineseCharacters();  // 166 bytes
  for (const Case& c : {Case{"copy.dll", Repeat('x', 100), 512}, Case{"copy.dll", Repeat('x', 101), 1536},
                        Case{"copy.dll", longTarget, 1536}, Case{Repeat('p', 150) + "/copy.dll", longTarget, 1536},
                        Case{"dir/" + ThirtyFiveChineseCharacters(), longTarget, 1536},
                        Case{"dir/" + ThirtyFiveChineseCharacters(), "short.dll", 1536}}) {
    ASSERT_EQ(TarMemberSpan(c.name, 0, c.target), c.span) << c.name << " -> " << c.target;
    std::vector<std::uint8_t> out(c.span, 0xEE);
    ASSERT_EQ(WriteTarMemberHeaders(c.name, 0, kTarTypeHardLink, out.data(), c.target), c.span);
    TarHeaderBlock entry;
    std::memcpy(&entry, out.data() + c.span - 512, 512);
    ASSERT_TRUE(TarChecksumMatches(entry));
    const TarEntryHeader header = ParseTarHeader(entry);
    EXPECT_EQ(header.typeflag, kTarTypeHardLink);
    EXPECT_EQ(header.size, 0u);
    PaxOverrides overrides;
    if (c.span > 512) {
      TarHeaderBlock pax;
      std::memcpy(&pax, out.data(), 512);
      ASSERT_TRUE(ReadPaxRecords(out.data() + 512, ParseTarHeader(pax).size, &overrides));
    }
    EXPECT_EQ(overrides.hasPath ? overrides.path : header.memberName, c.name);
    EXPECT_EQ(overrides.hasLinkPath ? overrides.linkPath : header.linkName, c.target);
    EXPECT_EQ(header.linkName.size(), std::min<std::size_t>(c.target.size(), 100) - (c.target == longTarget ? 1 : 0));
  }
}

// The buffer is exactly one block, as a name that splits 150 and 100 around its slash needs just
// the one header.
TEST(WriteTarMemberHeadersTest, NameThatSplitsNeedsNoPaxHeader) {
  const std::string name = Repeat('p', 150) + "/" + Repeat('n', 100);
  std::uint8_t out[512];
  ASSERT_EQ(WriteTarMemberHeaders(name, 5, kTarTypeRegular, out), 512u);
  TarHeaderBlock block;
  std::memcpy(&block, out, 512);
  EXPECT_EQ(AssembleMemberName(block), name);
}

}  // namespace
}  // namespace quillmar
