// zlib at level 9, for builds without libdeflate (the Windows build: Debian ships zlib, not
// libdeflate, for mingw-w64). Each chunk starts with an empty window, so that it decodes on its
// own, and ends with a sync flush.
#include <zlib.h>

#include <algorithm>

#include "tools/pack/deflate_chunk.h"

namespace quillmar {
namespace {

constexpr int kZlibLevel = 9;
constexpr int kRawDeflate = -15;  // window bits: a 32 KiB window, no zlib framing
constexpr int kMemoryLevel = 9;
constexpr std::size_t kSlice = 1u << 30;  // zlib counts in 32-bit units

bool Deflate(const std::uint8_t* data, std::size_t size, bool last, std::vector<std::uint8_t>* out,
             std::string* error) {
  z_stream z{};
  if (deflateInit2(&z, kZlibLevel, Z_DEFLATED, kRawDeflate, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    *error = "zlib could not start its compressor";
    return false;
  }
  out->clear();
  std::vector<std::uint8_t> buffer(1u << 20);
  std::size_t offset = 0;
  const int finish = last ? Z_FINISH : Z_SYNC_FLUSH;
  int status = Z_OK;
  while (true) {
    if (z.avail_in == 0 && offset < size) {
      const std::size_t slice = std::min(size - offset, kSlice);
      z.next_in = const_cast<Bytef*>(data + offset);
      z.avail_in = static_cast<uInt>(slice);
      offset += slice;
    }
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    const bool allIn = offset == size;
    status = deflate(&z, allIn ? finish : Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    out->insert(out->end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    if (status == Z_STREAM_END) break;
    if (allIn && !last && z.avail_in == 0 && z.avail_out != 0) break;  // the sync flush is complete
  }
  deflateEnd(&z);
  if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
    *error = "zlib could not compress the archive";
    return false;
  }
  return true;
}

}  // namespace

std::string ChunkCompressorName() { return "zlib level " + std::to_string(kZlibLevel); }
std::string WholeCompressorName() { return "zlib level " + std::to_string(kZlibLevel); }

bool CompressChunk(const std::uint8_t* chunk, std::size_t size, bool last, std::vector<std::uint8_t>* out,
                   std::string* error) {
  return Deflate(chunk, size, last, out, error);
}

bool CompressWhole(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out, std::string* error) {
  return Deflate(data, size, true, out, error);
}

}  // namespace quillmar
