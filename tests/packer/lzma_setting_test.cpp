// The LZMA2 setting of a package, chosen by trial on slices of the tree: the branch filter for
// code that calls the same places from everywhere, none for data whose E8/E9 bytes are no calls;
// the same choice on any thread count; slices read from where they should start, links left out.
#include "tools/pack/lzma_setting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/packer/temp_tree.h"

namespace quillmar {
namespace {

// Code-like bytes: short runs of a few opcodes, and every few bytes a call (E8 and a
// displacement) to one of eight fixed places, whose displacement differs at every call site.
std::vector<std::uint8_t> CallingCode(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(size);
  constexpr std::uint8_t kOpcodes[] = {0x48, 0x89, 0x8B, 0x83, 0xC3, 0x31, 0x85, 0x74, 0x0F, 0x45};
  for (std::size_t at = 0; at + 5 <= size;) {
    for (std::uint32_t k = generator() % 9 + 3; k > 0 && at < size; --k) bytes[at++] = kOpcodes[generator() % 10];
    if (at + 5 > size) break;
    const std::int64_t target = static_cast<std::int64_t>(generator() % 8) * 65536 + 4096;
    const std::int32_t displacement = static_cast<std::int32_t>(target - static_cast<std::int64_t>(at + 5));
    bytes[at] = 0xE8;
    std::memcpy(&bytes[at + 1], &displacement, 4);
    at += 5;
  }
  return bytes;
}

// A table of 64-bit counts that grow by small steps: many low bytes are E8 or E9 with zero
// bytes behind them, which the branch filter takes for calls and scrambles.
std::vector<std::uint8_t> CountTable(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(size);
  std::uint64_t count = 0;
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    count += 200 + generator() % 80;
    std::memcpy(&bytes[at], &count, 8);
  }
  return bytes;
}

struct ChoiceCase {
  const char* name;
  std::vector<std::uint8_t> (*make)(std::size_t, unsigned);
  std::uint16_t filter;  // the filter the trial must choose
};

TEST(Lzma2SettingChoice, FilterFollowsWhatTheSamplesAre) {
  if (!Lzma2Available()) GTEST_SKIP() << "this build has no LZMA2 encoder";
  const ChoiceCase cases[] = {
      {"calling code", CallingCode, kPackageFilterX86},
      {"table of counts", CountTable, kPackageFilterNone},
  };
  for (const ChoiceCase& c : cases) {
    std::vector<std::vector<std::uint8_t>> samples;
    for (unsigned s = 0; s < 4; ++s) samples.push_back(c.make(200000, s + 1));
    const Lzma2Setting one = ChooseLzma2Setting(samples, 1);
    EXPECT_EQ(one.filter, c.filter) << c.name;
    const Lzma2Setting several = ChooseLzma2Setting(samples, 6);
    EXPECT_EQ(several.filter, one.filter) << c.name << ": the choice depends on the thread count";
    EXPECT_EQ(several.literalContextBits, one.literalContextBits) << c.name;
    EXPECT_EQ(several.positionBits, one.positionBits) << c.name;
  }
  // Without samples, and where every candidate gives the same bytes, the first candidate holds.
  const Lzma2Setting first = Lzma2Candidates().front();
  EXPECT_EQ(ChooseLzma2Setting({}, 4).filter, first.filter);
  const Lzma2Setting tie = ChooseLzma2Setting({std::vector<std::uint8_t>(1000, 'a')}, 2);
  EXPECT_EQ(tie.filter, first.filter);
  EXPECT_EQ(tie.literalContextBits, first.literalContextBits);
  EXPECT_EQ(tie.positionBits, first.positionBits);
}

std::string Numbered(std::size_t size, char salt) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 9) * 7 + salt) & 0xFF);
  return bytes;
}

TEST(Lzma2Samples, SlicesStartWhereTheFilesBytesSaySkippingLinks) {
  TempTree tree;
  // 48 MiB of files in archive order: the installer and a.bin (41 MiB together), b.bin, and
  // c.bin identical to a.bin (a link, so no bytes of its own).
  const std::string installer = "MZ" + Numbered(1000, 1);
  const std::string a = Numbered((41u << 20) - installer.size(), 2);
  const std::string b = Numbered(7u << 20, 3);
  tree.Write("runtime/QuillmarInstaller.exe", installer);
  tree.Write("runtime/a.bin", a);
  tree.Write("runtime/b.bin", b);
  tree.Write("runtime/c.bin", a);
  RuntimeTree listed;
  std::vector<std::string> refusals;
  ASSERT_TRUE(ListRuntimeTree(tree.At("runtime"), &listed, &refusals));
  ASSERT_EQ(listed.linkCount, 1u);
  std::vector<std::vector<std::uint8_t>> samples;
  std::string error;
  ASSERT_TRUE(ReadLzma2Samples(listed, nullptr, TreeFile{}, &samples, &error)) << error;
  ASSERT_EQ(samples.size(), kLzma2Samples);
  // The files' bytes in order (c.bin is a link): slice j starts at (2j + 1) * 48 MiB / 32, and
  // the one at 40.5 MiB has only the last half MiB of a.bin.
  const std::string all = installer + a + b;
  std::size_t shortSlices = 0;
  for (std::size_t j = 0; j < kLzma2Samples; ++j) {
    const std::size_t start = (2 * j + 1) * all.size() / (2 * kLzma2Samples);
    // A slice ends with its file: the one that starts in the last bytes of a.bin is short.
    const std::size_t fileEnd = start < installer.size() + a.size() ? installer.size() + a.size() : all.size();
    const std::size_t size = std::min<std::size_t>(kLzma2SampleSize, fileEnd - start);
    ASSERT_EQ(samples[j].size(), size) << j;
    if (size < kLzma2SampleSize) ++shortSlices;
    EXPECT_EQ(std::memcmp(samples[j].data(), all.data() + start, size), 0) << j;
  }
  EXPECT_EQ(shortSlices, 1u);
  // A small tree gives slices of a sixteenth of its bytes.
  TempTree small;
  small.Write("runtime/QuillmarInstaller.exe", "MZ" + Numbered(318, 4));
  ASSERT_TRUE(ListRuntimeTree(small.At("runtime"), &listed, &refusals));
  ASSERT_TRUE(ReadLzma2Samples(listed, nullptr, TreeFile{}, &samples, &error)) << error;
  ASSERT_EQ(samples.size(), kLzma2Samples);
  for (const std::vector<std::uint8_t>& sample : samples) EXPECT_LE(sample.size(), 20u);
  // A file replaced after the listing is refused by name.
  small.Write("runtime/QuillmarInstaller.exe", "MZ");
  EXPECT_FALSE(ReadLzma2Samples(listed, nullptr, TreeFile{}, &samples, &error));
  EXPECT_NE(error.find("\"QuillmarInstaller.exe\""), std::string::npos) << error;
}

}  // namespace
}  // namespace quillmar
