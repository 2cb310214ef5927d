// Packages whose DEFLATE data come in chunks with an index behind the stream: decoded on several
// threads they give exactly what one decode of the whole stream gives, and an index that does
// not hold (or chunks that do not decode on their own) changes nothing but the path taken.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "package/chunk_decoding.h"
#include "package/package_header.h"
#include "package/package_decoding.h"
#include "inflate/adler32.h"
#include "inflate/inflate.h"
#include "tests/bootstrap/test_package.h"

namespace quillmar {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kChunk = 1u << 16;

void PutLittleEndian32(Bytes* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An archive of files of text-like lines, compressible, with matches reaching back across any
// cut, of a little more than five chunks.
Bytes Archive() {
  std::vector<test::TestEntry> entries = {{"lib/", '5', ""}};
  std::uint32_t seed = 7;
  for (int file = 0; file < 11; ++file) {
    std::string data;
    while (data.size() < 30000) {
      seed = seed * 1103515245 + 12345;
      data += "entry " + std::to_string(seed % 977) + " of the runtime tree\n";
    }
    entries.push_back({"lib/file" + std::to_string(file) + ".txt", '0', data});
  }
  return test::BuildTestTar(entries);
}

// A package as the packer makes it: raw DEFLATE in chunks of kChunk archive bytes, each ended
// by `flush` (Z_FULL_FLUSH: an empty window for the next one; Z_SYNC_FLUSH keeps the window),
// the zlib framing, then the index of where each chunk begins.
struct ChunkedPackage {
  Bytes bytes;
  std::vector<std::uint32_t> offsets;  // where chunks 1 .. begin in the DEFLATE data
};

ChunkedPackage MakePackage(const Bytes& archive, int flush) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes data(deflateBound(&z, archive.size()) + 1024);
  z.next_out = data.data();
  z.avail_out = static_cast<uInt>(data.size());
  ChunkedPackage package;
  for (std::size_t at = 0; at < archive.size(); at += kChunk) {
    const std::size_t n = std::min<std::size_t>(kChunk, archive.size() - at);
    z.next_in = const_cast<Bytef*>(archive.data() + at);
    z.avail_in = static_cast<uInt>(n);
    const bool last = at + n == archive.size();
    deflate(&z, last ? Z_FINISH : flush);
    if (!last) package.offsets.push_back(static_cast<std::uint32_t>(z.total_out));
  }
  data.resize(z.total_out);
  deflateEnd(&z);
  const std::uint32_t adler = static_cast<std::uint32_t>(adler32(1, archive.data(), static_cast<uInt>(archive.size())));
  Bytes& out = package.bytes;
  out = {'Q', 'M', 'B', 'K'};
  PutLittleEndian32(&out, static_cast<std::uint32_t>(data.size() + kZlibFramingSize));
  PutLittleEndian32(&out, static_cast<std::uint32_t>(archive.size()));
  PutLittleEndian32(&out, 0);
  out.push_back(0x78);
  out.push_back(0x9C);
  out.insert(out.end(), data.begin(), data.end());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
  PutLittleEndian32(&out, kChunkIndexMagic);
  PutLittleEndian32(&out, kChunk);
  PutLittleEndian32(&out, static_cast<std::uint32_t>(package.offsets.size()));
  for (std::uint32_t offset : package.offsets) PutLittleEndian32(&out, offset);
  return package;
}

std::size_t IndexAt(const Bytes& package) {
  std::uint32_t compressed;
  std::memcpy(&compressed, package.data() + kPackageCompressedLengthOffset, 4);
  return kPackageHeaderSize + compressed;
}

std::uint8_t* Allocate(std::uint64_t size, void* context) {
  Bytes& buffer = *static_cast<Bytes*>(context);
  buffer.assign(size, 0);
  return buffer.data();
}

struct Decoded {
  PackageVerdict verdict;
  Bytes archive;
};

Decoded Decode(const Bytes& package, std::uint32_t decoders) {
  Decoded decoded{};
  PackageDecodingHooks hooks;
  hooks.allocate = Allocate;
  hooks.context = &decoded.archive;
  hooks.decoders = decoders;
  PackageDecoding decoding;
  DecodePackage(package.data(), static_cast<std::uint32_t>(package.size()), hooks, &decoding);
  decoded.verdict = decoding.verdict;
  return decoded;
}

// Whether the chunks of `package` decode on several threads as its index says.
bool DecodesInChunks(const Bytes& package) {
  PackageHeader header;
  ChunkIndex index;
  if (!ReadPackageHeader(package.data(), static_cast<std::uint32_t>(package.size()), &header) ||
      !ReadChunkIndex(package.data(), static_cast<std::uint32_t>(package.size()), header, &index)) {
    return false;
  }
  Bytes archive(header.rawLength);
  std::uint32_t adler = 0;
  return DecodeChunks(package.data() + kPackageHeaderSize + kZlibHeaderSize, index, archive.data(), header.rawLength, 4,
                      &adler) &&
         adler == ReadZlibTrailer(package.data() + kPackageHeaderSize, header.compressedLength);
}

void SetLittleEndian32(Bytes* package, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*package)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct IndexCase {
  const char* name;
  int flush;
  std::function<void(ChunkedPackage*)> change;
  bool inChunks;                 // the chunks still decode on several threads
  PackageVerdict verdict;        // what every decoder count says
};

const Bytes& TheArchive() {
  static const Bytes archive = Archive();
  return archive;
}

class ChunkIndexCases : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ChunkIndexCases, AnyIndexGivesTheVerdictOfOneDecode) {
  const IndexCase& c = GetParam();
  ChunkedPackage package = MakePackage(TheArchive(), c.flush);
  if (c.change) c.change(&package);
  EXPECT_EQ(DecodesInChunks(package.bytes), c.inChunks);
  const Decoded single = Decode(package.bytes, 1);
  EXPECT_EQ(single.verdict, c.verdict);
  for (std::uint32_t decoders : {2u, 3u, 8u}) {
    const Decoded several = Decode(package.bytes, decoders);
    EXPECT_EQ(several.verdict, single.verdict) << decoders << " decoders";
    if (c.verdict == PackageVerdict::kAccepted) {
      EXPECT_TRUE(several.archive == TheArchive()) << decoders << " decoders";
    }
  }
}

const auto kIndexStart = [](ChunkedPackage* p) { return IndexAt(p->bytes); };

INSTANTIATE_TEST_SUITE_P(
    Indexes, ChunkIndexCases,
    ::testing::Values(
        IndexCase{"independent_chunks", Z_FULL_FLUSH, nullptr, true, PackageVerdict::kAccepted},
        // With the window kept, matches reach into the chunk before: one decode of the stream.
        IndexCase{"chunks_that_reach_back", Z_SYNC_FLUSH, nullptr, false, PackageVerdict::kAccepted},
        IndexCase{"boundary_a_byte_early", Z_FULL_FLUSH,
                  [](ChunkedPackage* p) { SetLittleEndian32(&p->bytes, kIndexStart(p) + 16, p->offsets[1] - 1); },
                  false, PackageVerdict::kAccepted},
        IndexCase{"boundary_a_byte_late", Z_FULL_FLUSH,
                  [](ChunkedPackage* p) { SetLittleEndian32(&p->bytes, kIndexStart(p) + 16, p->offsets[1] + 1); },
                  false, PackageVerdict::kAccepted},
        IndexCase{"boundaries_swapped", Z_FULL_FLUSH,
                  [](ChunkedPackage* p) {
                    SetLittleEndian32(&p->bytes, kIndexStart(p) + 12, p->offsets[1]);
                    SetLittleEndian32(&p->bytes, kIndexStart(p) + 16, p->offsets[0]);
                  },
                  false, PackageVerdict::kAccepted},
        IndexCase{"chunk_size_doubled", Z_FULL_FLUSH,
                  [](ChunkedPackage* p) { SetLittleEndian32(&p->bytes, kIndexStart(p) + 4, 2 * kChunk); }, false,
                  PackageVerdict::kAccepted},
        IndexCase{"chunks_below_the_smallest", Z_FULL_FLUSH,
                  [](ChunkedPackage* p) { SetLittleEndian32(&p->bytes, kIndexStart(p) + 4, kChunkIndexSmallestChunk / 2); },
                  false, PackageVerdict::kAccepted},
        IndexCase{"index_cut_short", Z_FULL_FLUSH, [](ChunkedPackage* p) { p->bytes.pop_back(); },
                  false, PackageVerdict::kAccepted},
        IndexCase{"another_magic", Z_FULL_FLUSH, [](ChunkedPackage* p) { p->bytes[kIndexStart(p)] ^= 1; }, false,
                  PackageVerdict::kAccepted},
        // The last chunk's final block moved into the first: a decode of the whole stream ends
        // there, short of the archive's length.
        IndexCase{"final_block_in_a_chunk", Z_FULL_FLUSH,
                  [](ChunkedPackage* p) { p->bytes[kPackageHeaderSize + kZlibHeaderSize] |= 1; }, false,
                  PackageVerdict::kShortOfRawLength},
        IndexCase{"damaged_chunk", Z_FULL_FLUSH,
                  [](ChunkedPackage* p) { p->bytes[kPackageHeaderSize + kZlibHeaderSize + p->offsets[2] + 40] ^= 0x10; },
                  false, PackageVerdict::kDamagedDeflateData},
        IndexCase{"damaged_trailer", Z_FULL_FLUSH, [](ChunkedPackage* p) { p->bytes[kIndexStart(p) - 1] ^= 1; }, false,
                  PackageVerdict::kChecksumMismatch}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

// Each chunk alone: it fills exactly its share and ends exactly at the next chunk's start.
TEST(InflateRawChunk, TakesAChunkOnlyAsTheIndexCutsIt) {
  const Bytes& archive = TheArchive();
  ChunkedPackage package = MakePackage(archive, Z_FULL_FLUSH);
  const std::uint8_t* deflate = package.bytes.data() + kPackageHeaderSize + kZlibHeaderSize;
  const std::uint32_t start = package.offsets[0], end = package.offsets[1];
  Bytes out(2 * kChunk + 1);
  std::uint32_t adler = kAdler32Start;
  ASSERT_TRUE(InflateRawChunk(deflate + start, end - start, out.data(), kChunk, &adler));
  EXPECT_EQ(0, std::memcmp(out.data(), archive.data() + kChunk, kChunk));
  EXPECT_EQ(adler, adler32(1, archive.data() + kChunk, kChunk));
  struct Cut {
    const char* name;
    std::uint32_t from, to, capacity;
  };
  for (const Cut& cut : {Cut{"input one byte short", start, end - 1, kChunk},
                         Cut{"input one byte long", start, end + 1, kChunk},
                         Cut{"room for one byte more", start, end, kChunk + 1},
                         Cut{"room for one byte less", start, end, kChunk - 1},
                         Cut{"two chunks as one", start, package.offsets[2], 2 * kChunk}}) {
    std::uint32_t kept = 12345;
    const bool whole = InflateRawChunk(deflate + cut.from, cut.to - cut.from, out.data(), cut.capacity, &kept);
    EXPECT_EQ(whole, std::strcmp(cut.name, "two chunks as one") == 0) << cut.name;
    if (!whole) {
      EXPECT_EQ(kept, 12345u) << cut.name;
    }
  }
  // The last chunk ends with the final block: not a chunk that another follows.
  const std::uint32_t last = package.offsets.back();
  const std::uint32_t deflateLength =
      static_cast<std::uint32_t>(IndexAt(package.bytes) - kPackageHeaderSize - kZlibFramingSize);
  std::uint32_t ignored = kAdler32Start;
  EXPECT_FALSE(InflateRawChunk(deflate + last, deflateLength - last, out.data(),
                               static_cast<std::uint64_t>(archive.size() - std::uint64_t{kChunk} * package.offsets.size()), &ignored));
}

}  // namespace
}  // namespace quillmar
