// The package as the packer writes it and the bootstrap reads it: resource RT_RCDATA 101 holding
// a tar archive whose root holds the installer, compressed in one of two forms told apart by
// their magic: a 16-byte header followed by a zlib stream (RFC 1950), the default; or a header
// that names its version and codec, with 64-bit lengths, followed by raw LZMA2 data. Both sides
// include this header and nothing else defines these values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "resources/resource_ids.h"

namespace quillmar {

constexpr std::uint32_t kPackageMagic = 0x4B424D51;   // "QMBK" read as a little-endian word
constexpr std::uint32_t kPackageHeaderSize = 16;      // magic, compressedLength, rawLength, reserved

// Offsets of the header's little-endian 32-bit fields.
constexpr std::size_t kPackageMagicOffset = 0;
constexpr std::size_t kPackageCompressedLengthOffset = 4;  // bytes of the zlib stream, framing included
constexpr std::size_t kPackageRawLengthOffset = 8;         // exact length of the tar archive
constexpr std::size_t kPackageReservedOffset = 12;         // 0, never read

// The zlib framing around the DEFLATE data.
constexpr std::uint32_t kZlibHeaderSize = 2;   // CMF and FLG
constexpr std::uint32_t kZlibTrailerSize = 4;  // Adler-32 of the decompressed data, big-endian
constexpr std::uint32_t kZlibFramingSize = kZlibHeaderSize + kZlibTrailerSize;

// Behind the zlib stream, inside the same resource, the packer puts the chunk index when the
// DEFLATE data are a run of chunks that can each be decoded on their own: every chunk but the
// last holds exactly chunkRawSize archive bytes, starts with an empty window (no match reaches
// before its first byte), ends byte-aligned after an empty stored block and holds no final
// block; the last one ends with the final block. The index only lets the bootstrap decode the
// chunks on several threads: a package without one, or with one that does not hold, decodes
// as one stream and gets the same verdict. Little-endian fields:
//   0  "QMCI"
//   4  chunkRawSize     archive bytes per chunk (the last chunk holds the rest)
//   8  boundaryCount    chunks - 1
//  12  boundaryCount offsets, ascending: where each chunk after the first begins, in bytes from
//      the start of the DEFLATE data (just behind the 2-byte zlib header)
constexpr std::uint32_t kChunkIndexMagic = 0x49434D51;  // "QMCI" read as a little-endian word
constexpr std::uint32_t kChunkIndexHeaderSize = 12;     // magic, chunkRawSize, boundaryCount
constexpr std::size_t kChunkIndexRawSizeOffset = 4;
constexpr std::size_t kChunkIndexBoundaryCountOffset = 8;
constexpr std::uint32_t kChunkIndexEntrySize = 4;       // one boundary offset
constexpr std::uint32_t kChunkIndexSmallestChunk = 1u << 16;  // smaller chunks are not worth a thread

// The second form: a header that names its format version and codec, so that a bootstrap tells
// a package it cannot read from a damaged one. Little-endian fields:
//   0  "QMPK"
//   4  version       16 bits, kPackageFormatVersion
//   6  codec         16 bits, kPackageCodecLzma2 (the only one of this form so far)
//   8  rawLength     64 bits: exact length of the tar archive
//  16  dataLength    64 bits: bytes of the codec's data, which begin at offset 40
//  24  adler32       Adler-32 (RFC 1950) of the whole archive
//  28  filter        16 bits: kPackageFilterNone, or kPackageFilterX86 (lzma/x86_branch_filter.h)
//  30  reserved      16 bits, 0
//  32  pieceRawSize  64 bits: archive bytes per piece, the last one holding the rest (0: the
//                    archive is one piece)
// The LZMA2 data are one raw LZMA2 stream (the chunk format without any container) that ends
// with its end marker. The packer cuts the archive into pieces of pieceRawSize bytes, runs the
// filter over each piece on its own, and encodes each beginning with a dictionary reset (no
// match reaches before its first byte) and, but for the last, ending at an LZMA2 chunk
// boundary without the end marker, so that every piece decodes on its own. Behind the data
// lies the index of the pieces; as in the first form it only lets the bootstrap decode them on
// several threads (its chunkRawSize is the header's pieceRawSize), and a package whose index
// does not hold decodes as one stream with the same verdict:
//   0  "QMCL"
//   4  reserved      0
//   8  chunkRawSize  64 bits: archive bytes per piece (the last piece holds the rest)
//  16  boundaryCount 64 bits: pieces - 1
//  24  boundaryCount 64-bit offsets, ascending: where each piece after the first begins, in
//      bytes from the start of the LZMA2 data
// The two forms, by their codec.
enum class PackageCodec {
  kDeflate,  // "QMBK": a zlib stream, the default
  kLzma2,    // "QMPK": LZMA2 data
};

constexpr std::uint32_t kPackage2Magic = 0x4B504D51;  // "QMPK" read as a little-endian word
constexpr std::uint32_t kPackage2HeaderSize = 40;
constexpr std::uint16_t kPackageFormatVersion = 1;
constexpr std::uint16_t kPackageCodecLzma2 = 1;
constexpr std::uint16_t kPackageFilterNone = 0;
constexpr std::uint16_t kPackageFilterX86 = 1;
constexpr std::size_t kPackage2VersionOffset = 4;
constexpr std::size_t kPackage2CodecOffset = 6;
constexpr std::size_t kPackage2RawLengthOffset = 8;
constexpr std::size_t kPackage2DataLengthOffset = 16;
constexpr std::size_t kPackage2Adler32Offset = 24;
constexpr std::size_t kPackage2FilterOffset = 28;
constexpr std::size_t kPackage2ReservedOffset = 30;
constexpr std::size_t kPackage2PieceRawSizeOffset = 32;
// The most archive bytes one byte of LZMA2 data can give: an LZMA chunk of at least 10 bytes
// (control, sizes, properties, the range code's 5 starting bytes) gives at most 2 MiB.
constexpr std::uint64_t kMostLzma2Expansion = std::uint64_t{1} << 18;
static_assert((std::uint64_t{1} << 21) / 10 < kMostLzma2Expansion, "no LZMA chunk gives more per byte");
constexpr std::uint32_t kPieceIndexMagic = 0x4C434D51;  // "QMCL" read as a little-endian word
constexpr std::uint32_t kPieceIndexHeaderSize = 24;     // magic, reserved, chunkRawSize, boundaryCount
constexpr std::size_t kPieceIndexRawSizeOffset = 8;
constexpr std::size_t kPieceIndexBoundaryCountOffset = 16;
constexpr std::uint32_t kPieceIndexEntrySize = 8;       // one boundary offset

// The program at the root of the archive that the bootstrap starts, as the archive names it
// (ASCII) and as a path component on the platform.
constexpr char kInstallerFileName[] = "QuillmarInstaller.exe";

namespace package_format_detail {
constexpr std::size_t kInstallerFileNameLength = sizeof(kInstallerFileName);
constexpr std::array<char16_t, kInstallerFileNameLength> Widen() {
  std::array<char16_t, kInstallerFileNameLength> wide{};
  for (std::size_t i = 0; i < kInstallerFileNameLength; ++i) wide[i] = static_cast<char16_t>(kInstallerFileName[i]);
  return wide;
}
constexpr std::array<char16_t, kInstallerFileNameLength> kWide = Widen();
}  // namespace package_format_detail

constexpr const char16_t* kInstallerFileNameWide = package_format_detail::kWide.data();

}  // namespace quillmar
