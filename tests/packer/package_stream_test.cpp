// The package streamed into the output file while the tree is read is the package the whole
// archive in memory gives: the same bytes for any thread count, --best, and inside the stub.
#include "tools/pack/setup_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>

#include "archive/tar_extractor.h"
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

// ---- Identical files stored once ----

std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>((state >> 16) % 7 == 0 ? state >> 8 : 'a' + (state >> 16) % 5);
  }
  return bytes;
}

// The archive inside a package the stream wrote.
std::vector<std::uint8_t> ArchiveOf(const std::vector<std::uint8_t>& package) {
  PackageHeader header;
  EXPECT_TRUE(ReadPackageHeader(package.data(), static_cast<std::uint32_t>(package.size()), &header));
  std::vector<std::uint8_t> archive(header.rawLength);
  uLongf length = static_cast<uLongf>(archive.size());
  EXPECT_EQ(uncompress(archive.data(), &length, package.data() + kPackageHeaderSize, header.compressedLength), Z_OK);
  return archive;
}

std::vector<std::uint8_t> StreamedPackage(const RuntimeTree& tree, const std::filesystem::path& path, unsigned threads,
                                          std::string* error) {
  std::FILE* file = OpenHostFile(path, "wb");
  EXPECT_NE(file, nullptr);
  PackageStreamSettings settings;
  settings.compression = CompressionSettings{false, threads};
  SetupWritten written;
  const bool packed = WriteSetup(tree, {}, EmbedOptions{}, settings, file, &written, error);
  std::fclose(file);
  return packed ? ReadBytes(path) : std::vector<std::uint8_t>();
}

// A tree without identical files (two of one size among them, and two empty files, which stay
// files) gives the archive, to the byte, that the packer wrote before it stored identical files
// once: pinned by its length and CRC-32 as that packer wrote it.
TEST(PackageStreamPin, TreeWithoutIdenticalFilesGivesTheArchiveAsBefore) {
  TempTree tree;
  tree.Write("QuillmarInstaller.exe", "MZ" + Pattern(3000, 1));
  tree.Write("big/spans-a-chunk.bin", Pattern(1300000, 2));
  tree.Write("big/same-size-1.bin", Pattern(4096, 3));
  tree.Write("big/same-size-2.bin", Pattern(4096, 4));
  tree.Write("empty-1.txt", "");
  tree.Write("sub/empty-2.txt", "");
  tree.Write("exactly512.bin", Pattern(512, 5));
  tree.Write(std::string(60, 'a') + "/" + std::string(60, 'b') + "/" + std::string(100, 'c'), Pattern(700, 6));
  tree.Write(std::string(40, 'd') + "/" + std::string(110, 'e') + ".txt", "a name only a pax record holds");
  std::string chinese;
  for (int i = 0; i < 35; ++i) chinese += "\xE6\x96\x87";
  tree.Write("\xE6\x95\xB0\xE6\x8D\xAE/" + chinese + ".txt", "\xE4\xBD\xA0\xE5\xA5\xBD");
  tree.MakeDirectory("empty-directory");
  const std::filesystem::path root = tree.root / "pinned";
  std::filesystem::create_directory(root);
  for (const auto& entry : std::filesystem::directory_iterator(tree.root)) {
    if (entry.path() != root) std::filesystem::rename(entry.path(), root / entry.path().filename());
  }
  RuntimeTree listing;
  std::vector<std::string> refusals;
  ASSERT_TRUE(ListRuntimeTree(root, &listing, &refusals));
  EXPECT_EQ(listing.linkCount, 0u);
  std::string error;
  const std::vector<std::uint8_t> archive = ArchiveOf(StreamedPackage(listing, tree.At("out.bin"), 4, &error));
  ASSERT_EQ(error, "");
  EXPECT_EQ(archive.size(), 1326080u);
  EXPECT_EQ(crc32(0, archive.data(), static_cast<uInt>(archive.size())), 0x07EC540Au);
}

class IdenticalFilesStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A file that spans a chunk boundary, three times (once under a name that only a pax path
    // holds, so that a link names a target only a pax linkpath holds), a file of its size with
    // other bytes, a small file twice.
    big_ = Pattern(1300000, 7);
    longName_ = std::string(40, 'l') + "/" + std::string(120, 'o') + ".bin";
    source_.Write("runtime/QuillmarInstaller.exe", "MZ" + Pattern(3000, 1));
    source_.Write("runtime/" + longName_, big_);
    source_.Write("runtime/m/copy.bin", big_);
    source_.Write("runtime/z/" + std::string(130, 'q') + "/copy.bin", big_);
    std::string other = big_;
    other[other.size() / 2] ^= 0x01;
    source_.Write("runtime/m/other.bin", other);
    source_.Write("runtime/small-1.txt", "small");
    source_.Write("runtime/small-2.txt", "small");
    std::vector<std::string> refusals;
    ASSERT_TRUE(ListRuntimeTree(source_.At("runtime"), &tree_, &refusals));
  }

  TempTree source_;
  RuntimeTree tree_;
  std::string big_;
  std::string longName_;
};

// The stream writes a link's header alone, exactly as the archive in memory holds it, for any
// thread count; the bootstrap's extractor makes the tree from it again, byte for byte.
TEST_F(IdenticalFilesStreamTest, LinksAreHeadersOnlyAndUnpackToTheTree) {
  ASSERT_EQ(tree_.linkCount, 3u);
  std::vector<std::uint8_t> archive;
  std::string error;
  ASSERT_TRUE(BuildArchive(tree_, &archive, nullptr, &error)) << error;
  EXPECT_LT(archive.size(), 2 * big_.size() + 16 * 1024);  // its bytes stored twice: it and the other one
  for (const unsigned threads : {1u, 3u}) {
    const std::vector<std::uint8_t> package = StreamedPackage(tree_, source_.At("out.bin"), threads, &error);
    ASSERT_EQ(error, "");
    EXPECT_TRUE(ArchiveOf(package) == archive) << threads << " threads";
  }
  TempTree target;
  std::atomic<std::int32_t> progress{5};
  ASSERT_TRUE(ExtractTar(archive.data(), archive.size(), target.root.u16string(), &progress, 4));
  for (const char* name : {"m/copy.bin", "m/other.bin", "small-2.txt"}) {
    EXPECT_TRUE(ReadBytes(target.root / name) == ReadBytes(source_.At("runtime") / name)) << name;
  }
  EXPECT_TRUE(ReadBytes(target.root / "z" / std::string(130, 'q') / "copy.bin") == ReadBytes(source_.At("runtime/m/copy.bin")));
}

// The first of identical files changed in place after it was compared (same size, same file):
// its copies would get bytes they never held, so the stream stops with its name.
TEST_F(IdenticalFilesStreamTest, FirstFileChangedAfterTheComparisonIsRefused) {
  {
    std::fstream file(source_.At("runtime/" + longName_), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(1000);
    file.put('#');
  }
  std::string error;
  EXPECT_TRUE(StreamedPackage(tree_, source_.At("out.bin"), 2, &error).empty());
  EXPECT_EQ(error.rfind("\"" + longName_ + "\": changed while it was packed", 0), 0u) << error;
}

}  // namespace
}  // namespace quillmar
