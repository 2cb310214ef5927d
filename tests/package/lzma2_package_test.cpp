// Packages of the second form: LZMA2 data in pieces with their index. Decoded on several
// threads they give exactly what one decode of the whole stream gives; an index that does not
// hold changes nothing but the path taken; every damaged, cut or lying header ends as a refusal
// of its own, before a buffer is asked for where the header alone shows the damage.
#include <gtest/gtest.h>
#include <lzma.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "inflate/adler32.h"
#include "package/chunk_index.h"
#include "package/lzma2_stream.h"
#include "package/package_decoding.h"
#include "package/package_header.h"
#include "package/package_writer.h"
#include "tests/bootstrap/test_package.h"

namespace quillmar {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint64_t kPiece = 1u << 16;

// Text-like files, compressible, with matches that would reach back across any cut; a little
// more than five pieces.
Bytes Archive() {
  std::vector<test::TestEntry> entries = {{"lib/", '5', ""}};
  std::uint32_t seed = 11;
  for (int file = 0; file < 11; ++file) {
    std::string data;
    while (data.size() < 30000) {
      seed = seed * 1103515245 + 12345;
      data += "piece " + std::to_string(seed % 977) + " of the runtime tree\n";
    }
    entries.push_back({"lib/file" + std::to_string(file) + ".txt", '0', data});
  }
  // Near calls and jumps in every piece, so that the x86 filter has something to undo.
  std::string code;
  for (std::uint32_t i = 0; code.size() < 6 * kPiece; ++i) {
    code += std::string{'\x48', '\x89', '\xE5', static_cast<char>(i & 1 ? '\xE8' : '\xE9'), static_cast<char>(i * 7),
                        static_cast<char>(i >> 3), '\0', '\0'};
  }
  entries.push_back({"bin/code.dll", '0', code});
  return test::BuildTestTar(entries);
}

const Bytes& TheArchive() {
  static const Bytes archive = Archive();
  return archive;
}

// Raw LZMA2 of data[0 .. size) by liblzma, after its x86 filter, ending with its end marker.
Bytes RawLzma2(const std::uint8_t* data, std::size_t size) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  lzma_options_bcj bcj{};
  const lzma_filter filters[] = {{LZMA_FILTER_X86, &bcj}, {LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes out(size + size / 16 + 1024);
  std::size_t written = 0;
  EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, data, size, out.data(), &written, out.size()), LZMA_OK);
  out.resize(written);
  return out;
}

// A package as the packer makes it: every piece encoded on its own, the end marker kept only
// by the last (`keepMarkers`: by every piece), then the header and the piece index.
struct PiecedPackage {
  Bytes bytes;
  std::vector<std::uint64_t> starts;  // where pieces 1 .. begin in the data
};

PiecedPackage MakePackage(const Bytes& archive, bool keepMarkers = false) {
  Bytes data;
  PiecedPackage package;
  for (std::size_t at = 0; at < archive.size(); at += kPiece) {
    const std::size_t n = std::min<std::size_t>(kPiece, archive.size() - at);
    if (at > 0) package.starts.push_back(data.size());
    Bytes piece = RawLzma2(archive.data() + at, n);
    if (at + n < archive.size() && !keepMarkers) piece.pop_back();
    data.insert(data.end(), piece.begin(), piece.end());
  }
  std::uint8_t header[kPackage2HeaderSize];
  PutPackage2Header(header, archive.size(), data.size(), Adler32(kAdler32Start, archive.data(), archive.size()),
                    kPackageFilterX86, kPiece);
  package.bytes.assign(header, header + kPackage2HeaderSize);
  package.bytes.insert(package.bytes.end(), data.begin(), data.end());
  const Bytes index = PieceIndexBytes(package.starts, kPiece);
  package.bytes.insert(package.bytes.end(), index.begin(), index.end());
  return package;
}

struct Decoded {
  PackageVerdict verdict;
  Bytes archive;
  bool allocated = false;
};

std::uint8_t* Allocate(std::uint64_t size, void* context) {
  Decoded& decoded = *static_cast<Decoded*>(context);
  decoded.allocated = true;
  decoded.archive.assign(size, 0);
  return decoded.archive.data();
}

Decoded Decode(const Bytes& package, std::uint32_t decoders) {
  Decoded decoded{};
  PackageDecodingHooks hooks;
  hooks.allocate = Allocate;
  hooks.context = &decoded;
  hooks.decoders = decoders;
  PackageDecoding decoding;
  DecodePackage(package.data(), static_cast<std::uint32_t>(package.size()), hooks, &decoding);
  decoded.verdict = decoding.verdict;
  return decoded;
}

// Whether the pieces of `package` decode on several threads as its index says.
bool DecodesInPieces(const Bytes& package) {
  Package2Header header;
  PieceIndex index;
  if (ReadPackage2Header(package.data(), static_cast<std::uint32_t>(package.size()), &header) !=
          Package2HeaderVerdict::kRead ||
      !ReadPieceIndex(package.data(), static_cast<std::uint32_t>(package.size()), header, &index)) {
    return false;
  }
  Bytes archive(header.rawLength);
  std::uint32_t adler = 0;
  return DecodeLzma2Pieces(package.data() + kPackage2HeaderSize, index, archive.data(), header.rawLength, header.filter,
                           4, &adler) &&
         adler == header.adler32;
}

void SetLittleEndian(Bytes* package, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) (*package)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::size_t IndexAt(const PiecedPackage& p) {
  std::uint64_t dataLength = 0;
  std::memcpy(&dataLength, p.bytes.data() + kPackage2DataLengthOffset, 8);
  return kPackage2HeaderSize + dataLength;
}

struct PieceCase {
  const char* name;
  std::function<void(PiecedPackage*)> change;
  bool inPieces;           // the pieces still decode on several threads
  PackageVerdict verdict;  // what every decoder count says
  bool allocates = true;   // whether the archive's buffer is asked for
};

class PieceIndexCases : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PieceIndexCases, AnyIndexGivesTheVerdictOfOneDecode) {
  const PieceCase& c = GetParam();
  PiecedPackage package = MakePackage(TheArchive());
  ASSERT_GE(package.starts.size(), 4u);
  if (c.change) c.change(&package);
  EXPECT_EQ(DecodesInPieces(package.bytes), c.inPieces);
  const Decoded single = Decode(package.bytes, 1);
  EXPECT_EQ(single.verdict, c.verdict);
  EXPECT_EQ(single.allocated, c.allocates);
  for (std::uint32_t decoders : {2u, 3u, 8u}) {
    const Decoded several = Decode(package.bytes, decoders);
    EXPECT_EQ(several.verdict, single.verdict) << decoders << " decoders";
    if (c.verdict == PackageVerdict::kAccepted) {
      EXPECT_TRUE(several.archive == TheArchive()) << decoders << " decoders";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, PieceIndexCases,
    ::testing::Values(
        PieceCase{"independent_pieces", nullptr, true, PackageVerdict::kAccepted},
        PieceCase{"boundary_a_byte_early",
                  [](PiecedPackage* p) { SetLittleEndian(&p->bytes, IndexAt(*p) + 32, p->starts[1] - 1, 8); }, false,
                  PackageVerdict::kAccepted},
        PieceCase{"boundary_a_byte_late",
                  [](PiecedPackage* p) { SetLittleEndian(&p->bytes, IndexAt(*p) + 32, p->starts[1] + 1, 8); }, false,
                  PackageVerdict::kAccepted},
        PieceCase{"boundaries_swapped",
                  [](PiecedPackage* p) {
                    SetLittleEndian(&p->bytes, IndexAt(*p) + 24, p->starts[1], 8);
                    SetLittleEndian(&p->bytes, IndexAt(*p) + 32, p->starts[0], 8);
                  },
                  false, PackageVerdict::kAccepted},
        PieceCase{"piece_size_doubled",
                  [](PiecedPackage* p) { SetLittleEndian(&p->bytes, IndexAt(*p) + kPieceIndexRawSizeOffset, 2 * kPiece, 8); },
                  false, PackageVerdict::kAccepted},
        PieceCase{"boundary_count_too_large",
                  [](PiecedPackage* p) {
                    SetLittleEndian(&p->bytes, IndexAt(*p) + kPieceIndexBoundaryCountOffset, ~std::uint64_t{0} / 4, 8);
                  },
                  false, PackageVerdict::kAccepted},
        PieceCase{"index_cut_short", [](PiecedPackage* p) { p->bytes.pop_back(); }, false, PackageVerdict::kAccepted},
        PieceCase{"another_magic", [](PiecedPackage* p) { p->bytes[IndexAt(*p)] ^= 1; }, false, PackageVerdict::kAccepted},
        PieceCase{"no_index", [](PiecedPackage* p) { p->bytes.resize(IndexAt(*p)); }, false, PackageVerdict::kAccepted},
        // A piece that keeps its end marker: one decode of the stream stops there, with bytes left.
        PieceCase{"end_marker_inside",
                  [](PiecedPackage* p) { *p = MakePackage(TheArchive(), true); }, false,
                  PackageVerdict::kDamagedLzmaData},
        PieceCase{"data_damaged",
                  [](PiecedPackage* p) { p->bytes[kPackage2HeaderSize + p->starts[2] + 40] ^= 0x55; }, false,
                  PackageVerdict::kDamagedLzmaData},
        PieceCase{"checksum_wrong",
                  [](PiecedPackage* p) { p->bytes[kPackage2Adler32Offset] ^= 1; }, false,
                  PackageVerdict::kChecksumMismatch},
        PieceCase{"raw_length_one_more",
                  [](PiecedPackage* p) {
                    SetLittleEndian(&p->bytes, kPackage2RawLengthOffset, TheArchive().size() + 1, 8);
                  },
                  false, PackageVerdict::kShortOfRawLength},
        PieceCase{"raw_length_one_less",
                  [](PiecedPackage* p) {
                    SetLittleEndian(&p->bytes, kPackage2RawLengthOffset, TheArchive().size() - 1, 8);
                  },
                  false, PackageVerdict::kDamagedLzmaData},
        // More than any LZMA2 data of this length can give: refused before the buffer is asked for.
        PieceCase{"raw_length_beyond_what_the_data_can_give",
                  [](PiecedPackage* p) { SetLittleEndian(&p->bytes, kPackage2RawLengthOffset, std::uint64_t{1} << 60, 8); },
                  false, PackageVerdict::kDamagedLzmaData, false},
        PieceCase{"data_length_beyond_the_package",
                  [](PiecedPackage* p) {
                    SetLittleEndian(&p->bytes, kPackage2DataLengthOffset, p->bytes.size() - kPackage2HeaderSize + 1, 8);
                  },
                  false, PackageVerdict::kStreamOutsidePackage, false},
        PieceCase{"data_length_zero",
                  [](PiecedPackage* p) { SetLittleEndian(&p->bytes, kPackage2DataLengthOffset, 0, 8); }, false,
                  PackageVerdict::kStreamOutsidePackage, false},
        PieceCase{"cut_inside_the_data", [](PiecedPackage* p) { p->bytes.resize(IndexAt(*p) - 7); }, false,
                  PackageVerdict::kStreamOutsidePackage, false},
        PieceCase{"format_version_unknown",
                  [](PiecedPackage* p) { SetLittleEndian(&p->bytes, kPackage2VersionOffset, kPackageFormatVersion + 1, 2); },
                  false, PackageVerdict::kUnsupportedFormat, false},
        PieceCase{"filter_unknown",
                  [](PiecedPackage* p) { SetLittleEndian(&p->bytes, kPackage2FilterOffset, 2, 2); }, false,
                  PackageVerdict::kUnsupportedFormat, false},
        // The filter undone over pieces of another size: the index no longer holds, and one
        // decode's bytes differ from the archive's.
        PieceCase{"piece_size_in_the_header_wrong",
                  [](PiecedPackage* p) { SetLittleEndian(&p->bytes, kPackage2PieceRawSizeOffset, 3 * kPiece, 8); },
                  false, PackageVerdict::kChecksumMismatch},
        PieceCase{"codec_unknown",
                  [](PiecedPackage* p) { SetLittleEndian(&p->bytes, kPackage2CodecOffset, 7, 2); }, false,
                  PackageVerdict::kUnsupportedFormat, false},
        PieceCase{"header_cut_short", [](PiecedPackage* p) { p->bytes.resize(kPackage2HeaderSize - 1); }, false,
                  PackageVerdict::kBadHeader, false}),
    [](const ::testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

// Every cut of a small package ends as a refusal or decodes to the whole archive; never more.
TEST(Lzma2PackageCuts, EveryCutIsRefusedOrWhole) {
  const PiecedPackage package = MakePackage(TheArchive());
  for (std::size_t size = 0; size < package.bytes.size(); size += 97) {
    const Bytes cut(package.bytes.begin(), package.bytes.begin() + static_cast<std::ptrdiff_t>(size));
    for (std::uint32_t decoders : {1u, 4u}) {
      const Decoded decoded = Decode(cut, decoders);
      if (decoded.verdict == PackageVerdict::kAccepted) {
        EXPECT_TRUE(decoded.archive == TheArchive()) << size;
      } else {
        EXPECT_NE(StageOf(decoded.verdict), PackageStage::kArchive) << size;
      }
    }
  }
}

// The stages of the new refusals: an unknown format is its own, the rest are the decoder's.
TEST(Lzma2PackageStages, UnknownFormatIsItsOwnStage) {
  EXPECT_EQ(StageOf(PackageVerdict::kUnsupportedFormat), PackageStage::kFormat);
  EXPECT_EQ(StageOf(PackageVerdict::kDamagedLzmaData), PackageStage::kInflate);
}

}  // namespace
}  // namespace quillmar
