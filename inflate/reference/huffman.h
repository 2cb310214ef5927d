// Canonical Huffman decoding tables built from code lengths, and bit-serial symbol decoding.
#pragma once

#include <cstdint>

#include "inflate/reference/bit_reader.h"
#include "inflate/deflate_constants.h"

namespace quillmar {

// The decoding table of one alphabet. It stores no codes: they follow from `count` while
// decoding, because the codes of one length are consecutive and handed out in `symbol` order.
struct HuffmanTable {
  std::int32_t count[kMaxCodeLength + 1];  // count[L]: symbols with code length L; count[0] is 0
  std::int32_t symbol[kMaxLiteralLengthCodes];  // coded symbols by length, then by value; 0 after the last
};

static_assert(kMaxDistanceCodes <= kMaxLiteralLengthCodes && kCodeLengthSymbolCount <= kMaxLiteralLengthCodes &&
                  kMaxCodeLengthCodeLength <= kMaxCodeLength,
              "one table holds the code of any of the three alphabets");

// Fills `table` from lengths[0 .. n) (each 0..15, 0 = no code; n at most 288). Incomplete and
// over-subscribed sets are built the same way; DecodeSymbol fixes what they do.
void BuildHuffmanTable(HuffmanTable& table, const std::uint8_t* lengths, std::int32_t n);

// The two codes of fixed-Huffman blocks, built afresh from kFixedLengths on every call.
void BuildFixedTables(HuffmanTable& literalLength, HuffmanTable& distance);

// What DecodeSymbol gives when it fails.
constexpr std::int32_t kSymbolInputEnd = -1;  // the input ran out before a code matched
constexpr std::int32_t kSymbolNoCode = -2;    // no code matched within kMaxCodeLength bits

// Decodes one symbol, one bit at a time, first bit as the code's most significant bit.
// kSymbolInputEnd or kSymbolNoCode on failure.
std::int32_t DecodeSymbol(BitReader& reader, const HuffmanTable& table);

}  // namespace quillmar
