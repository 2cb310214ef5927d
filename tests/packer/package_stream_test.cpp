// The package streamed into the output file while the tree is read is the package the whole
// archive in memory gives: the same bytes for any thread count, --best, and inside the stub.
#include "tools/pack/setup_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "package/chunk_decoding.h"
#include "package/package_header.h"
#include "package/zlib_framing.h"
#include "tests/packer/temp_tree.h"
#include "tools/host/host_io.h"
#include "tests/packer/package_builder.h"
#include "tools/pe/pe_image.h"
#include "tools/pack/zlib_stream.h"

namespace quillmar {
namespace {

std::string SomewhatCompressible(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() % 5 == 0 ? generator() : 'a' + generator() % 6);
  return bytes;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class PackageStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files that end inside a chunk, span chunk boundaries, fill no block, and names that need
    // pax records; about 3.3 MiB of archive, so four chunks.
    source_.Write("runtime/QuillmarInstaller.exe", "MZ" + SomewhatCompressible(9000, 1));
    source_.Write("runtime/big/spans-chunks.bin", SomewhatCompressible(2600000, 2));
    source_.Write("runtime/big/after.bin", SomewhatCompressible((1u << 20) - 700, 3));
    source_.Write("runtime/" + std::string(60, 'a') + "/" + std::string(120, 'b') + ".txt", "pax");
    source_.Write("runtime/empty.txt", "");
    source_.MakeDirectory("runtime/empty-directory");
    std::vector<std::string> refusals;
    ASSERT_TRUE(ListRuntimeTree(source_.At("runtime"), &tree_, &refusals));
    ASSERT_GT(tree_.archiveSize, 3 * kCompressionChunkSize);
  }

  // The package as the whole archive in memory gives it.
  std::vector<std::uint8_t> WholePackage(const CompressionSettings& settings) {
    std::vector<std::uint8_t> archive, stream;
    std::vector<std::uint32_t> chunkStarts;
    std::string error;
    EXPECT_TRUE(BuildArchive(tree_, &archive, nullptr, &error)) << error;
    EXPECT_TRUE(CompressZlibStream(archive.data(), archive.size(), settings, &stream, &chunkStarts, &error)) << error;
    return BuildPackage(stream, static_cast<std::uint32_t>(archive.size()), chunkStarts);
  }

  // What WriteSetup puts into a file.
  std::vector<std::uint8_t> Streamed(const std::vector<std::uint8_t>& stub, const CompressionSettings& settings,
                                     SetupWritten* written) {
    const std::filesystem::path path = source_.At("streamed.bin");
    std::FILE* file = OpenHostFile(path, "wb");
    EXPECT_NE(file, nullptr);
    PackageStreamSettings streamSettings;
    streamSettings.compression = settings;
    std::string error;
    EXPECT_TRUE(WriteSetup(tree_, stub, EmbedOptions{}, streamSettings, file, written, &error)) << error;
    std::fclose(file);
    return ReadBytes(path);
  }

  TempTree source_;
  RuntimeTree tree_;
};

TEST_F(PackageStreamTest, SameBytesAsTheWholeArchiveForAnyThreadsAndBest) {
  const std::vector<std::uint8_t> expected = WholePackage(CompressionSettings{});
  for (const unsigned threads : {1u, 2u, 3u, 16u}) {
    SetupWritten written;
    EXPECT_EQ(Streamed({}, CompressionSettings{false, threads}, &written), expected) << threads << " threads";
    EXPECT_EQ(written.archiveSize, tree_.archiveSize);
    EXPECT_EQ(written.packageSize, expected.size());
    EXPECT_EQ(written.fileSize, expected.size());
  }
  SetupWritten written;
  EXPECT_EQ(Streamed({}, CompressionSettings{true, 0}, &written), WholePackage(CompressionSettings{true, 0}));
}

// The chunk index behind the stream names where each chunk begins, and the chunks, decoded on
// several threads each on its own, give the archive and the stream's Adler-32.
TEST_F(PackageStreamTest, ChunksDecodeOnTheirOwnWhereTheIndexSays) {
  SetupWritten written;
  const std::vector<std::uint8_t> package = Streamed({}, CompressionSettings{false, 3}, &written);
  PackageHeader header;
  ASSERT_TRUE(ReadPackageHeader(package.data(), static_cast<std::uint32_t>(package.size()), &header));
  ChunkIndex index;
  ASSERT_TRUE(ReadChunkIndex(package.data(), static_cast<std::uint32_t>(package.size()), header, &index));
  EXPECT_EQ(index.chunkCount, (tree_.archiveSize + kCompressionChunkSize - 1) / kCompressionChunkSize);
  EXPECT_EQ(package.size(), kPackageHeaderSize + header.compressedLength + kChunkIndexHeaderSize +
                                (index.chunkCount - 1) * kChunkIndexEntrySize);
  std::vector<std::uint8_t> archive, decoded(header.rawLength);
  std::string error;
  ASSERT_TRUE(BuildArchive(tree_, &archive, nullptr, &error)) << error;
  std::uint32_t adler = 0;
  const std::uint8_t* stream = package.data() + kPackageHeaderSize;
  ASSERT_TRUE(DecodeChunks(stream + kZlibHeaderSize, index, decoded.data(), header.rawLength, 4, &adler));
  EXPECT_TRUE(decoded == archive);
  EXPECT_EQ(adler, ReadZlibTrailer(stream, header.compressedLength));
  // One piece (--best) has no chunks to index.
  const std::vector<std::uint8_t> best = Streamed({}, CompressionSettings{true, 0}, &written);
  ASSERT_TRUE(ReadPackageHeader(best.data(), static_cast<std::uint32_t>(best.size()), &header));
  EXPECT_EQ(best.size(), kPackageHeaderSize + header.compressedLength);
}

// Inside the stub: EmbedPackage's bytes, the PE checksum over the package included.
TEST_F(PackageStreamTest, InsideTheStubSameBytesAsEmbedding) {
  const std::vector<std::uint8_t> stub = ReadBytes(QUILLMAR_TEST_STUB);
  if (stub.empty()) GTEST_SKIP() << "no stub at " << QUILLMAR_TEST_STUB << " (built by the windows preset)";
  EmbedResult embedded;
  std::string error;
  ASSERT_TRUE(EmbedPackage(stub, WholePackage(CompressionSettings{}), EmbedOptions{}, &embedded, &error)) << error;
  SetupWritten written;
  EXPECT_EQ(Streamed(stub, CompressionSettings{false, 4}, &written), embedded.image);
  EXPECT_EQ(written.fileSize, embedded.image.size());
}

// The checksum taken in pieces around the package (whose length may be odd, which shifts every
// later byte between the low and the high half of a word) is the whole file's checksum.
TEST(PieceChecksumTest, EmbeddedPackagesOfAnyLengthCarryTheWholeFilesChecksum) {
  const std::vector<std::uint8_t> stub = ReadBytes(QUILLMAR_TEST_STUB);
  if (stub.empty()) GTEST_SKIP() << "no stub at " << QUILLMAR_TEST_STUB << " (built by the windows preset)";
  for (const std::size_t size : {0u, 1u, 2u, 3u, 1001u, 70000u}) {
    std::vector<std::uint8_t> package(size);
    for (std::size_t i = 0; i < size; ++i) package[i] = static_cast<std::uint8_t>(i * 131 + 7);
    EmbedResult embedded;
    std::string error;
    ASSERT_TRUE(EmbedPackage(stub, package, EmbedOptions{}, &embedded, &error)) << error;
    PeImage image;
    ASSERT_TRUE(ParsePeImage(embedded.image, &image, &error)) << error;
    EXPECT_EQ(ReadU32(embedded.image, ChecksumOffset(image)), ComputePeChecksum(embedded.image, ChecksumOffset(image)))
        << size << " bytes";
  }
}

// A tree file that is not as listed stops the stream with its name and the reason.
TEST_F(PackageStreamTest, FileChangedAfterListingIsRefused) {
  struct Case {
    const char* what;
    std::string content;  // the new content of big/after.bin
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"grown", SomewhatCompressible((1u << 20) + 10, 3), "\"big/after.bin\": changed size since it was listed"},
      {"shrunk", "short", "\"big/after.bin\": changed size since it was listed"},
  };
  for (const Case& c : cases) {
    const std::string before = SomewhatCompressible((1u << 20) - 700, 3);
    source_.Write("runtime/big/after.bin", c.content);
    std::FILE* file = OpenHostFile(source_.At("out.bin"), "wb");
    ASSERT_NE(file, nullptr);
    PackageStreamResult result;
    std::string error;
    EXPECT_FALSE(WritePackageStream(tree_, file, PackageStreamSettings{}, &result, &error)) << c.what;
    std::fclose(file);
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.what << ": " << error;
    source_.Write("runtime/big/after.bin", before);
  }
}

}  // namespace
}  // namespace quillmar
