#include "inflate/reference/huffman.h"

namespace quillmar {

void BuildHuffmanTable(HuffmanTable& table, const std::uint8_t* lengths, std::int32_t n) {
  for (std::int32_t& c : table.count) c = 0;
  for (std::int32_t& s : table.symbol) s = 0;
  for (std::int32_t i = 0; i < n; ++i) table.count[lengths[i]] += 1;
  table.count[0] = 0;

  // offset[L]: where the next symbol of length L goes in `symbol`.
  std::int32_t offset[kMaxCodeLength + 1];
  offset[0] = 0;
  offset[1] = 0;
  for (int length = 1; length < kMaxCodeLength; ++length) {
    offset[length + 1] = offset[length] + table.count[length];
  }
  for (std::int32_t i = 0; i < n; ++i) {
    if (lengths[i] != 0) table.symbol[offset[lengths[i]]++] = i;
  }
}

void BuildFixedTables(HuffmanTable& literalLength, HuffmanTable& distance) {
  BuildHuffmanTable(literalLength, kFixedLengths.literalLength, kMaxLiteralLengthCodes);
  BuildHuffmanTable(distance, kFixedLengths.distance, kDistanceSymbolCount);
}

std::int32_t DecodeSymbol(BitReader& reader, const HuffmanTable& table) {
  std::int32_t code = 0;   // the bits read so far, first bit most significant
  std::int32_t first = 0;  // first code of the current length
  std::int32_t index = 0;  // place in `symbol` of the first symbol of the current length
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    std::int32_t bit = ReadBit(reader);
    if (bit < 0) return kSymbolInputEnd;
    code |= bit;
    std::int32_t count = table.count[length];
    if (code - first < count) return table.symbol[index + (code - first)];
    index += count;
    first = (first + count) * 2;
    code *= 2;
  }
  return kSymbolNoCode;
}

}  // namespace quillmar
