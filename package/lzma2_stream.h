// The LZMA2 data of a package of the second form (package_format.h): decoded as one stream, or
// piece by piece on several threads where the piece index holds.
#pragma once

#include <cstdint>

#include "package/chunk_index.h"
#include "package/package_format.h"

namespace quillmar {

// What the bootstrap makes of the LZMA2 data, each refusal told apart.
enum class Lzma2StreamVerdict {
  kDecoded,           // decoded to exactly rawLength bytes whose Adler-32 is the header's
  kDamagedData,       // the data do not decode, or need more room than rawLength
  kShortOfRawLength,  // they decode to fewer than rawLength bytes
  kChecksumMismatch,  // the decoded bytes' Adler-32 differs from the header's
};

// How the decoded bytes of the pieces are turned back into the archive.
struct PieceFilter {
  std::uint16_t filter = kPackageFilterNone;  // kPackageFilterNone or kPackageFilterX86
  std::uint64_t pieceRawSize = 0;             // archive bytes per piece, over each of which the filter runs; 0: one
};

// Decodes the LZMA2 stream data[0 .. length) into output[0 .. rawLength), undoes the filter
// piece by piece, and compares the Adler-32 of what it gave with `adler32`. `output` may be
// null when rawLength is 0.
Lzma2StreamVerdict DecodeLzma2Stream(const std::uint8_t* data, std::uint64_t length, std::uint8_t* output,
                                     std::uint64_t rawLength, const PieceFilter& filter, std::uint32_t adler32);

// Decodes the LZMA2 data data[0 .. index.dataLength) into output[0 .. rawLength) piece by
// piece as `index` splits them, on the calling thread and up to `threads` - 1 more, and gives
// the Adler-32 of the whole output in *adler. True only when every piece decodes as the index
// says: each but the last on its own into exactly its share, ending at a chunk boundary where
// the next one begins; the last into exactly the rest, with the end marker. Each piece's filter
// is undone on the thread that decoded it. Then the output is
// what decoding the data as one stream gives. False otherwise: the caller decodes the data as
// one stream, which finds the verdict.
bool DecodeLzma2Pieces(const std::uint8_t* data, const PieceIndex& index, std::uint8_t* output, std::uint64_t rawLength,
                       std::uint16_t filter, std::uint32_t threads, std::uint32_t* adler);

}  // namespace quillmar
