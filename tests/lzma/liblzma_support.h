// liblzma as the reference encoder and decoder of raw LZMA2 streams (host tests, the fuzz
// target and the benchmark only).
#pragma once

#include <lzma.h>

#include <cstdint>
#include <vector>

namespace quillmar::test {

// How liblzma's LZMA2 encoder is set up: a preset (0..9, with or without LZMA_PRESET_EXTREME),
// then lc, lp, pb and the dictionary size over it where given (negative / 0: the preset's).
struct LzmaEncoding {
  std::uint32_t preset = 6;     // 0..9, | LZMA_PRESET_EXTREME
  int lc = -1;                  // literal context bits
  int lp = -1;                  // literal position bits
  int pb = -1;                  // position bits
  std::uint32_t dictSize = 0;   // dictionary size in bytes
};

// One raw LZMA2 stream of data[0 .. size), ended by its end marker. Empty on an encoder error.
inline std::vector<std::uint8_t> LiblzmaEncode(const std::uint8_t* data, std::size_t size, const LzmaEncoding& e) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, e.preset)) return {};
  if (e.lc >= 0) options.lc = static_cast<std::uint32_t>(e.lc);
  if (e.lp >= 0) options.lp = static_cast<std::uint32_t>(e.lp);
  if (e.pb >= 0) options.pb = static_cast<std::uint32_t>(e.pb);
  if (e.dictSize != 0) options.dict_size = e.dictSize;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&strm, filters) != LZMA_OK) return {};
  std::vector<std::uint8_t> out(size + size / 16 + 4096);
  strm.next_in = data;
  strm.avail_in = size;
  strm.next_out = out.data();
  strm.avail_out = out.size();
  lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  std::size_t written = out.size() - strm.avail_out;
  lzma_end(&strm);
  if (ret != LZMA_STREAM_END) return {};
  out.resize(written);
  return out;
}

inline std::vector<std::uint8_t> LiblzmaEncode(const std::vector<std::uint8_t>& data, const LzmaEncoding& e) {
  return LiblzmaEncode(data.data(), data.size(), e);
}

// liblzma's raw LZMA2 decoder over input[0 .. length) into output[0 .. capacity), with a
// dictionary of at least `dictSize` bytes. True when it reached the stream's end marker;
// *consumed and *produced say how far it got either way.
inline bool LiblzmaDecode(const std::uint8_t* input, std::size_t length, std::uint8_t* output, std::size_t capacity,
                          std::uint32_t dictSize, std::size_t* consumed, std::size_t* produced) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  options.dict_size = dictSize < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : dictSize;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  *consumed = 0;
  *produced = 0;
  if (lzma_raw_decoder(&strm, filters) != LZMA_OK) return false;
  strm.next_in = input;
  strm.avail_in = length;
  strm.next_out = output;
  strm.avail_out = capacity;
  lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  *consumed = length - strm.avail_in;
  *produced = capacity - strm.avail_out;
  lzma_end(&strm);
  return ret == LZMA_STREAM_END;
}

}  // namespace quillmar::test
