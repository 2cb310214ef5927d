// The package: a 16-byte header followed by a zlib stream of a tar archive (package_format.h).
#pragma once

#include <cstdint>

#include "bootstrap/package_format.h"

namespace quillmar {

struct PackageHeader {
  std::uint32_t magic;             // kPackageMagic
  std::uint32_t compressedLength;  // bytes of the zlib stream at offset 16, framing included
  std::uint32_t rawLength;         // exact length of the decoded tar archive
  std::uint32_t reserved;          // never read
};

// The header test: data present, at least 16 bytes, and the magic first. Fills `header` from
// the little-endian fields when it passes.
bool ReadPackageHeader(const std::uint8_t* data, std::uint32_t size, PackageHeader* header);

// The chunk index behind a package's zlib stream (package_format.h), as read.
struct ChunkIndex {
  std::uint32_t chunkRawSize = 0;        // archive bytes per chunk, the last one holding the rest
  std::uint32_t chunkCount = 0;          // chunks in all, at least 2
  std::uint32_t deflateLength = 0;       // bytes of DEFLATE data (the stream without its framing)
  const std::uint8_t* offsets = nullptr; // chunkCount - 1 little-endian offsets, inside the package
};

// Reads the chunk index that follows the zlib stream of package[0 .. size), whose header has
// passed ReadPackageHeader and whose stream lies inside it. False when there is none or it does
// not hold together: another magic, an index running past the package, fewer than two chunks,
// chunks of fewer than kChunkIndexSmallestChunk bytes,
// a count that does not match rawLength in chunks of chunkRawSize, or offsets that are not
// strictly ascending inside the DEFLATE data (none at 0). Whether each chunk decodes as the
// index says is for the decoder to find.
bool ReadChunkIndex(const std::uint8_t* package, std::uint32_t size, const PackageHeader& header, ChunkIndex* index);

// Where chunk `chunk` (0 .. chunkCount - 1) begins in the DEFLATE data, and where it ends (the
// next one's start, the data's end for the last).
std::uint32_t ChunkStart(const ChunkIndex& index, std::uint32_t chunk);
std::uint32_t ChunkEnd(const ChunkIndex& index, std::uint32_t chunk);

// The zlib header bytes CMF and FLG as RFC 1950 defines them for a stream the bootstrap can
// decode: compression method 8 (DEFLATE), a window of at most 32 KiB (CINFO at most 7),
// CMF * 256 + FLG a multiple of 31 (FCHECK), and no preset dictionary (FDICT 0).
bool ZlibHeaderAcceptable(std::uint8_t cmf, std::uint8_t flg);

// What the bootstrap makes of a package's zlib stream, each refusal told apart.
enum class ZlibStreamVerdict {
  kDecoded,            // header acceptable, data decoded to exactly rawLength bytes, Adler-32 equal
  kTooShort,           // fewer than the 6 bytes of framing
  kBadHeader,          // not DEFLATE, a window above 32 KiB, or CMF * 256 + FLG no multiple of 31
  kPresetDictionary,   // FDICT set: the stream needs a dictionary the package does not carry
  kDamagedData,        // the DEFLATE data do not decode, or need more room than rawLength
  kShortOfRawLength,   // the DEFLATE data decode to fewer than rawLength bytes
  kChecksumMismatch,   // the decoded bytes' Adler-32 differs from the trailer
};

// Decodes the zlib stream stream[0 .. length) into output[0 .. rawLength) and says how it went
// (kDecoded, or the first test that failed). `output` may be null when rawLength is 0.
ZlibStreamVerdict DecodeZlibStream(const std::uint8_t* stream, std::uint32_t length, std::uint8_t* output,
                                   std::uint32_t rawLength);

// The Adler-32 trailer of the zlib stream stream[0 .. length), length at least 6: its last 4
// bytes, big-endian.
std::uint32_t ReadZlibTrailer(const std::uint8_t* stream, std::uint32_t length);

// Decodes the zlib stream stream[0 .. length) into output[0 .. rawLength). True only when the
// header is acceptable, the DEFLATE data decodes to exactly rawLength bytes, and their Adler-32
// equals the stream's big-endian trailer, the 4 bytes after the final block; the trailer is
// taken as the stream's last 4 bytes, so nothing may follow it. `output` may be null when
// rawLength is 0.
bool InflateZlibStream(const std::uint8_t* stream, std::uint32_t length, std::uint8_t* output, std::uint32_t rawLength);

}  // namespace quillmar
