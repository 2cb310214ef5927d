// A piece of a longer LZMA2 stream decoded on its own: true only when its chunks, the first
// resetting the dictionary, fill the output exactly and end at the input's end, with no end
// marker. Hand-made uncompressed chunks: control 0x01 (dictionary reset) or 0x02, the size - 1
// as two bytes, big-endian, then the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzma/lzma2_decoder.h"

namespace quillmar {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Chunk(std::uint8_t control, const std::string& data) {
  Bytes chunk{control, static_cast<std::uint8_t>((data.size() - 1) >> 8), static_cast<std::uint8_t>(data.size() - 1)};
  chunk.insert(chunk.end(), data.begin(), data.end());
  return chunk;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

TEST(Lzma2Piece, DecodesOnlyAWholePieceWithoutItsEndMarker) {
  const struct {
    const char* name;
    Bytes input;
    std::size_t outputSize;
    bool decodes;
  } cases[] = {
      {"one chunk filling the output", Chunk(0x01, "abc"), 3, true},
      {"two chunks filling the output", Joined({Chunk(0x01, "a"), Chunk(0x02, "bc")}), 3, true},
      {"an end marker inside the piece", Joined({Chunk(0x01, "abc"), Bytes{0x00}}), 3, false},
      {"output left over", Chunk(0x01, "abc"), 4, false},
      {"more than the output holds", Chunk(0x01, "abc"), 2, false},
      {"bytes after the output is full", Joined({Chunk(0x01, "abc"), Chunk(0x02, "d")}), 3, false},
      {"no dictionary reset first", Chunk(0x02, "abc"), 3, false},
      {"cut inside a chunk", Bytes{0x01, 0x00, 0x02, 'a', 'b'}, 3, false},
      {"cut inside a chunk header", Bytes{0x01, 0x00}, 3, false},
      {"empty input", Bytes{}, 1, false},
  };
  for (const auto& c : cases) {
    Bytes output(c.outputSize + 1, 0xEE);  // one guard byte behind the output
    EXPECT_EQ(Lzma2DecodeRawPiece(c.input.data(), c.input.size(), output.data(), c.outputSize), c.decodes) << c.name;
    EXPECT_EQ(output[c.outputSize], 0xEE) << c.name << ": wrote past the output";
    if (c.decodes) {
      EXPECT_EQ(std::string(output.begin(), output.begin() + 3), "abc") << c.name;
    }
  }
}

}  // namespace
}  // namespace quillmar
