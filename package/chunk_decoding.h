// The DEFLATE data of a package decoded chunk by chunk on several threads, where the package's
// chunk index (package_format.h) says that its chunks decode on their own.
#pragma once

#include <cstdint>

#include "package/chunk_index.h"

namespace quillmar {

// Decodes the DEFLATE data deflate[0 .. index.deflateLength) into output[0 .. rawLength) chunk
// by chunk as `index` splits them, on the calling thread and up to `threads` - 1 more, and
// gives the Adler-32 of the whole output in *adler. True only when every chunk decodes as the
// index says: each but the last on its own into exactly its share, ending where the next one
// begins (InflateRawChunk); the last with the final block, into exactly the rest. Then the
// output is what decoding the data as one stream gives. False otherwise: the output holds
// whatever the chunks left, and the caller decodes the data as one stream, which finds the
// verdict. Its only heap request (a checksum per chunk) comes before any thread starts.
bool DecodeChunks(const std::uint8_t* deflate, const ChunkIndex& index, std::uint8_t* output, std::uint32_t rawLength,
                  std::uint32_t threads, std::uint32_t* adler);

}  // namespace quillmar
