// The package's fixed parts as the packer writes them: the headers and the indexes behind the
// data of both forms (package_format.h). The bootstrap only reads them (package_header.h,
// chunk_index.h).
#pragma once

#include <cstdint>
#include <vector>

#include "package/package_format.h"

namespace quillmar {

// The header: "QMBK", compressedLength, rawLength, reserved 0, little-endian 32-bit words.
void PutPackageHeader(std::uint8_t (&header)[kPackageHeaderSize], std::uint32_t compressedLength,
                      std::uint32_t rawLength);

// The chunk index of a stream cut into chunks of `chunkRawSize` archive bytes, from where each
// chunk after the first begins in the DEFLATE data; nothing when there are none.
std::vector<std::uint8_t> ChunkIndexBytes(const std::vector<std::uint32_t>& chunkStarts, std::uint32_t chunkRawSize);

// The second form's header: "QMPK", version, codec LZMA2, rawLength, dataLength, the archive's
// Adler-32, the filter, reserved 0, the piece size.
void PutPackage2Header(std::uint8_t (&header)[kPackage2HeaderSize], std::uint64_t rawLength, std::uint64_t dataLength,
                       std::uint32_t adler32, std::uint16_t filter, std::uint64_t pieceRawSize);

// The piece index behind LZMA2 data cut into pieces of `chunkRawSize` archive bytes, from where
// each piece after the first begins in the data; nothing when there are none.
std::vector<std::uint8_t> PieceIndexBytes(const std::vector<std::uint64_t>& pieceStarts, std::uint64_t chunkRawSize);

}  // namespace quillmar
