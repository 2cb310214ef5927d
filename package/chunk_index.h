// The indexes of a package's pieces that decode on their own (package_format.h), read: the
// chunk index behind the zlib stream, and the piece index behind the LZMA2 data.
#pragma once

#include <cstdint>

#include "package/package_header.h"

namespace quillmar {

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

// The piece index behind the LZMA2 data of the second form, as read.
struct PieceIndex {
  std::uint64_t chunkRawSize = 0;         // archive bytes per piece, the last one holding the rest
  std::uint64_t pieceCount = 0;           // pieces in all, at least 2
  std::uint64_t dataLength = 0;           // bytes of LZMA2 data
  const std::uint8_t* offsets = nullptr;  // pieceCount - 1 little-endian 64-bit offsets, inside the package
};

// Reads the piece index behind the LZMA2 data of package[0 .. size), whose header has been read
// and whose data lie inside it. False when there is none or it does not hold together, by the
// same rules as ReadChunkIndex, or when its piece size is not the header's.
bool ReadPieceIndex(const std::uint8_t* package, std::uint32_t size, const Package2Header& header, PieceIndex* index);

// Where piece `piece` begins in the LZMA2 data, and where it ends.
std::uint64_t PieceStart(const PieceIndex& index, std::uint64_t piece);
std::uint64_t PieceEnd(const PieceIndex& index, std::uint64_t piece);

}  // namespace quillmar
