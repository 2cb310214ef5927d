// zlib at level 9, for builds without libdeflate (the Windows build: Debian ships zlib, not
// libdeflate, for mingw-w64).
#include <zlib.h>

#include <algorithm>

#include "tools/zlib_stream.h"

namespace quillmar {

constexpr int kZlibLevel = 9;

std::string ZlibStreamCompressorName() { return "zlib level " + std::to_string(kZlibLevel); }

bool CompressZlibStream(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* stream,
                        std::string* error) {
  z_stream z{};
  if (deflateInit(&z, kZlibLevel) != Z_OK) {
    *error = "zlib could not start its compressor";
    return false;
  }
  // zlib counts in 32-bit units: the input goes in slices of 1 GiB, the output comes out in
  // chunks of 1 MiB.
  stream->clear();
  std::vector<std::uint8_t> chunk(1u << 20);
  std::size_t offset = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (z.avail_in == 0 && offset < size) {
      const std::size_t slice = std::min<std::size_t>(size - offset, 1u << 30);
      z.next_in = const_cast<Bytef*>(data + offset);
      z.avail_in = static_cast<uInt>(slice);
      offset += slice;
    }
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = deflate(&z, offset == size ? Z_FINISH : Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    stream->insert(stream->end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
  }
  deflateEnd(&z);
  if (status != Z_STREAM_END) {
    *error = "zlib could not compress the archive";
    return false;
  }
  return true;
}
}  // namespace quillmar
