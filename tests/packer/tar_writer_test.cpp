#include "tools/tar_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
  EXPECT_EQ(split.prefix.empty() ? std::string(split.name) : std::string(split.prefix) + "/" + std::string(split.name),
            c.memberName);
}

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
  WriteTarHeader(TarNameSplit{prefix, name}, 0xFFFFFFFFull, kTarTypeFile, block);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 100), name);  // no terminator when all 100 bytes are used
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 345), 155), prefix);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 124), 12), std::string("37777777777") + '\0');
  EXPECT_EQ(block[156], '0');
  EXPECT_EQ(std::memcmp(block + 257, "ustar\0" "00", 8), 0);
  unsigned sum = 0;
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

TEST(TarEntrySizeTest, DataRoundsUpToWholeBlocks) {
  EXPECT_EQ(TarEntrySize(0), 512u);
  EXPECT_EQ(TarEntrySize(1), 1024u);
  EXPECT_EQ(TarEntrySize(512), 1024u);
  EXPECT_EQ(TarEntrySize(513), 1536u);
  EXPECT_EQ(TarEntrySize(0xFFFFFFFFull), 512u + 0x100000000ull);
}

}  // namespace
}  // namespace quillmar
