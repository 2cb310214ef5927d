// Canonical Huffman decoding tables built from code lengths, and bit-serial symbol decoding.
#pragma once

#include <cstdint>

#include "inflate/bit_reader.h"

namespace quillmar {

constexpr int kMaxCodeLength = 15;       // longest code DEFLATE allows
constexpr int kMaxSymbols = 288;         // literal/length alphabet with HLIT = 31
constexpr int kFixedLiteralCount = 288;  // lengths laid out for the fixed literal/length code
constexpr int kFixedDistanceCount = 30;  // the fixed distance code gives symbols 0..29 only

// The decoding table of one alphabet. It stores no codes: they follow from `count` while
// decoding, because the codes of one length are consecutive and handed out in `symbol` order.
struct HuffmanTable {
  std::int32_t count[kMaxCodeLength + 1];  // count[L]: symbols with code length L; count[0] is 0
  std::int32_t symbol[kMaxSymbols];        // coded symbols by length, then by value; 0 after the last
};

static_assert(sizeof(HuffmanTable::symbol) / sizeof(std::int32_t) == 288, "largest DEFLATE alphabet");
static_assert(kMaxCodeLength == 15, "DEFLATE codes are at most 15 bits");

// Fills `table` from lengths[0 .. n) (each 0..15, 0 = no code; n at most 288). Incomplete and
// over-subscribed sets are built the same way; DecodeSymbol fixes what they do.
void BuildHuffmanTable(HuffmanTable& table, const std::uint8_t* lengths, std::int32_t n);

// The code lengths of fixed-Huffman blocks: literal/length symbols 0-143 8 bits, 144-255 9,
// 256-279 7, 280-287 8; distance symbols 0-29 5 bits (30 and 31 have no code).
struct FixedLengths {
  std::uint8_t literalLength[kFixedLiteralCount];
  std::uint8_t distance[kFixedDistanceCount];
};

constexpr FixedLengths MakeFixedLengths() {
  FixedLengths fixed{};
  for (int symbol = 0; symbol < kFixedLiteralCount; ++symbol) {
    fixed.literalLength[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
  }
  for (std::uint8_t& length : fixed.distance) length = 5;
  return fixed;
}

inline constexpr FixedLengths kFixedLengths = MakeFixedLengths();

// The two codes of fixed-Huffman blocks, built afresh from kFixedLengths on every call.
void BuildFixedTables(HuffmanTable& literalLength, HuffmanTable& distance);

// Decodes one symbol, one bit at a time, first bit as the code's most significant bit.
// Negative when the input runs out before a code matched or when none matched within 15 bits.
std::int32_t DecodeSymbol(BitReader& reader, const HuffmanTable& table);

}  // namespace quillmar
