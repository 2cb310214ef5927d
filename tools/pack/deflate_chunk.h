// What the compression library behind the packer provides (deflate_chunk_libdeflate.cpp or
// deflate_chunk_zlib.cpp, whichever the build found): raw DEFLATE of one chunk, and of the whole
// data in one piece.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmar {

// "libdeflate level 10", "zlib level 9".
std::string ChunkCompressorName();
std::string WholeCompressorName();

// Raw DEFLATE of chunk[0 .. size) into `out`, starting with an empty window (no match reaches
// before the chunk), so that the chunk decodes on its own. When `last` is false the data ends
// byte-aligned after an empty stored block and holds no final block, so the next chunk's data
// can follow at once; when `last` is true it ends with the final block. False with `error` set
// when the library fails.
bool CompressChunk(const std::uint8_t* chunk, std::size_t size, bool last, std::vector<std::uint8_t>* out,
                   std::string* error);

// Raw DEFLATE of data[0 .. size) as one stream with the final block, at the strongest setting.
bool CompressWhole(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out, std::string* error);

}  // namespace quillmar
