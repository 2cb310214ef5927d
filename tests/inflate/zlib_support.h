// zlib as the reference encoder and decoder for raw DEFLATE streams (host tests only).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace quillmar::test {

// One raw DEFLATE stream of `data` made by zlib with the given level and strategy.
// With `chunk` > 0 the data goes in pieces of that size, each ended by a sync flush, and
// the level and strategy change between pieces as `shift` says (0: never).
inline std::vector<std::uint8_t> ZlibDeflate(const std::vector<std::uint8_t>& data, int level, int strategy,
                                             std::size_t chunk = 0, int shift = 0) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
  std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + 64 + (chunk ? 16 * (data.size() / chunk + 1) : 0));
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  std::size_t at = 0;
  int piece = 0;
  do {
    std::size_t n = chunk == 0 ? data.size() - at : std::min(chunk, data.size() - at);
    z.next_in = const_cast<Bytef*>(data.data() + at);
    z.avail_in = static_cast<uInt>(n);
    at += n;
    bool last = at == data.size();
    deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (!last && shift != 0) {
      ++piece;
      deflateParams(&z, (level + piece * shift) % 10, (strategy + piece) % 5);
    }
  } while (at < data.size());
  if (data.empty()) deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// zlib's decoding of a raw stream into `capacity` bytes: true only when it reached the end of
// the final block; `message` then stays null, otherwise it says why zlib stopped.
inline bool ZlibInflate(const std::uint8_t* input, std::size_t length, std::uint8_t* output, std::size_t capacity,
                        std::size_t* produced, const char** message) {
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef*>(input);
  z.avail_in = static_cast<uInt>(length);
  z.next_out = output;
  z.avail_out = static_cast<uInt>(capacity);
  int result = inflate(&z, Z_FINISH);
  *produced = z.total_out;
  *message = result == Z_STREAM_END ? nullptr : (z.msg != nullptr ? z.msg : "stopped");
  static thread_local char kept[128];
  if (*message != nullptr && z.msg != nullptr) {
    std::size_t k = 0;
    for (; z.msg[k] != 0 && k + 1 < sizeof kept; ++k) kept[k] = z.msg[k];
    kept[k] = 0;
    *message = kept;
  }
  inflateEnd(&z);
  return result == Z_STREAM_END;
}

}  // namespace quillmar::test
