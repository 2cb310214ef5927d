// The package the packer writes, checked by the bootstrap's own header test, by zlib as an
// independent reader, and by the bootstrap's decoder and extractor.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <fstream>
#include <map>
#include <random>

#include "archive/tar_extractor.h"
#include "package/package_header.h"
#include "package/zlib_framing.h"
#include "inflate/inflate.h"
#include "tests/packer/temp_tree.h"
#include "tests/packer/package_builder.h"
#include "tools/pack/zlib_stream.h"

namespace quillmar {
namespace {

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() % 7 == 0 ? generator() : 'a' + generator() % 4);
  return bytes;
}

std::map<std::string, std::string> ReadTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::u8string relative = entry.path().lexically_relative(root).generic_u8string();
    std::string name(relative.begin(), relative.end());
    if (entry.is_directory()) {
      files[name + "/"] = "";
    } else {
      std::ifstream file(entry.path(), std::ios::binary);
      files[name] = std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
  }
  return files;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_.Write("QuillmarInstaller.exe", "MZ" + RandomBytes(5000, 1));
    source_.Write("数据/说明.txt", "你好，世界");
    source_.Write(std::string(60, 'a') + "/" + std::string(60, 'b') + "/长名字" + std::string(80, 'f') + ".bin", RandomBytes(70000, 2));
    std::string chinese;
    for (int i = 0; i < 35; ++i) chinese += "\xE6\x96\x87";  // 35 characters, 105 bytes: only a pax record holds it
    source_.Write("数据/" + chinese + ".txt", "pax path");
    source_.Write(std::string(40, 'd') + "/" + std::string(110, 'e'), RandomBytes(600, 4));  // no split fits
    source_.Write("empty.txt", "");
    source_.Write("exactly512.bin", RandomBytes(512, 3));
    source_.MakeDirectory("empty-directory");
    std::vector<std::string> refusals;
    ASSERT_TRUE(ListRuntimeTree(source_.root, &tree_, &refusals));
    std::string error;
    ASSERT_TRUE(BuildArchive(tree_, &archive_, nullptr, &error)) << error;
    std::vector<std::uint8_t> stream;
    ASSERT_TRUE(CompressZlibStream(archive_.data(), archive_.size(), CompressionSettings{}, &stream, nullptr, &error)) << error;
    package_ = BuildPackage(stream, static_cast<std::uint32_t>(archive_.size()));
  }

  TempTree source_;
  RuntimeTree tree_;
  std::vector<std::uint8_t> archive_;
  std::vector<std::uint8_t> package_;
};

TEST_F(PackageTest, PassesTheBootstrapHeaderTestAndRunsToTheEnd) {
  PackageHeader header;
  ASSERT_TRUE(ReadPackageHeader(package_.data(), static_cast<std::uint32_t>(package_.size()), &header));
  EXPECT_EQ(header.compressedLength, package_.size() - kPackageHeaderSize);
  EXPECT_EQ(header.rawLength, archive_.size());
  EXPECT_EQ(header.reserved, 0u);
  EXPECT_EQ(archive_.size() % 512, 0u);
  // A zlib header without a preset dictionary, as the bootstrap requires.
  const std::uint8_t cmf = package_[16];
  const std::uint8_t flg = package_[17];
  EXPECT_EQ(cmf & 0x0F, 8);  // DEFLATE
  EXPECT_LE(cmf >> 4, 7);    // window of at most 32 KiB
  EXPECT_EQ(flg & 0x20, 0);  // FDICT clear
  EXPECT_EQ((cmf * 256 + flg) % 31, 0);
  EXPECT_TRUE(ZlibHeaderAcceptable(cmf, flg));
}

// zlib reads exactly what the bootstrap hands its decoder: the DEFLATE data from offset 18,
// compressedLength - 6 bytes, and it ends there with exactly rawLength bytes.
TEST_F(PackageTest, DeflateDataInflatesToExactlyTheRawLength) {
  PackageHeader header;
  ASSERT_TRUE(ReadPackageHeader(package_.data(), static_cast<std::uint32_t>(package_.size()), &header));
  std::vector<std::uint8_t> output(header.rawLength + 1);
  z_stream z{};
  ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = package_.data() + 18;
  z.avail_in = header.compressedLength - kZlibFramingSize;
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u);
  EXPECT_EQ(z.total_out, header.rawLength);
  inflateEnd(&z);
  output.resize(header.rawLength);
  EXPECT_EQ(output, archive_);

  // And the whole stream, Adler-32 trailer included, is a valid zlib stream.
  uLongf length = static_cast<uLongf>(output.size());
  EXPECT_EQ(uncompress(output.data(), &length, package_.data() + 16, header.compressedLength), Z_OK);
}

// The bootstrap's own decoder and extractor rebuild the tree byte for byte.
TEST_F(PackageTest, BootstrapUnpacksTheSameTree) {
  PackageHeader header;
  ASSERT_TRUE(ReadPackageHeader(package_.data(), static_cast<std::uint32_t>(package_.size()), &header));
  std::vector<std::uint8_t> output(header.rawLength);
  ASSERT_TRUE((DecodeZlibStream(package_.data() + kPackageHeaderSize, header.compressedLength, output.data(),
                                header.rawLength) == ZlibStreamVerdict::kDecoded));
  TempTree target;
  const std::u16string directory = target.root.u16string();
  std::atomic<std::int32_t> progress{5};
  ASSERT_TRUE(ExtractTar(output.data(), output.size(), directory, &progress));
  EXPECT_EQ(ReadTree(target.root), ReadTree(source_.root));
}

}  // namespace
}  // namespace quillmar
