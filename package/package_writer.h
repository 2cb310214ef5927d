// The package's fixed parts as the packer writes them: the 16-byte header and the chunk index
// behind the zlib stream (package_format.h). The bootstrap only reads them (package_header.h,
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

}  // namespace quillmar
