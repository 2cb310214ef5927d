// The fixed numbers of the DEFLATE format (RFC 1951): the fields of a dynamic block's header and
// the alphabet sizes they allow, the code-length limits, the code lengths of fixed-Huffman
// blocks, match lengths and distances, and the order in which a dynamic block's header lists the
// code-length code lengths. Both decoders and the fast decoder's tables take them from here.
#pragma once

#include <cstdint>

namespace quillmar {

// RFC 1951, 3.2.7: a dynamic block's header gives HLIT + 257 literal/length code lengths,
// HDIST + 1 distance code lengths and HCLEN + 4 code-length code lengths of 3 bits each.
constexpr int kHlitBits = 5;
constexpr int kHdistBits = 5;
constexpr int kHclenBits = 4;
constexpr int kCodeLengthCodeLengthBits = 3;
constexpr int kMinLiteralLengthCodes = 257;  // HLIT = 0
constexpr int kMinDistanceCodes = 1;         // HDIST = 0
constexpr int kMinCodeLengthCodes = 4;       // HCLEN = 0

// The largest alphabets a header can ask for. Literal/length symbols 286 and 287 and distance
// symbols 30 and 31 take part in the code but never occur in valid data.
constexpr int kMaxLiteralLengthCodes = kMinLiteralLengthCodes + (1 << kHlitBits) - 1;  // 288
constexpr int kMaxDistanceCodes = kMinDistanceCodes + (1 << kHdistBits) - 1;           // 32
constexpr int kCodeLengthSymbolCount = kMinCodeLengthCodes + (1 << kHclenBits) - 1;    // 19
constexpr int kMaxCodeLengthList = kMaxLiteralLengthCodes + kMaxDistanceCodes;  // both lists of one header

// Code lengths: literal/length and distance codes have at most 15 bits (3.2.7, the code-length
// alphabet's symbols 0..15); code-length codes at most what their 3-bit fields hold.
constexpr int kMaxCodeLength = 15;
constexpr int kMaxCodeLengthCodeLength = (1 << kCodeLengthCodeLengthBits) - 1;  // 7

// The literal/length alphabet: literals, the end of a block, then the length symbols.
constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthSymbol = 257;
constexpr int kLastLengthSymbol = 285;
constexpr int kLengthSymbolCount = kLastLengthSymbol - kFirstLengthSymbol + 1;  // 29
constexpr int kDistanceSymbolCount = 30;                                        // distance symbols 0..29
constexpr int kMaxMatchLength = 258;
constexpr std::uint64_t kMaxDistance = 32768;  // the largest distance a distance code gives

// RFC 1951, 3.2.5. Symbol 284 with extra value 31 would give 258 too; symbol 285 is 258 alone.
inline constexpr std::int32_t kLengthBase[kLengthSymbolCount] = {  // indexed by symbol - 257
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::int32_t kLengthExtraBits[kLengthSymbolCount] = {  // indexed by symbol - 257
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::int32_t kDistanceBase[kDistanceSymbolCount] = {  // indexed by distance symbol
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::int32_t kDistanceExtraBits[kDistanceSymbolCount] = {  // indexed by distance symbol
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kMaxExtraBits = 13;  // the most extra bits of any length or distance symbol

// RFC 1951, 3.2.7: the code-length code lengths come in this order of symbols.
inline constexpr std::int32_t kCodeLengthOrder[kCodeLengthSymbolCount] = {  // header position -> symbol
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The tables end where the format's ranges end.
static_assert(kEndOfBlock + 1 == kFirstLengthSymbol, "the length symbols follow the end of a block");
static_assert(kLastLengthSymbol < kMaxLiteralLengthCodes && kDistanceSymbolCount <= kMaxDistanceCodes,
              "every symbol that occurs can be given a code");
static_assert(kLengthBase[kLengthSymbolCount - 1] == kMaxMatchLength &&
                  kLengthBase[kLengthSymbolCount - 2] + (1 << kLengthExtraBits[kLengthSymbolCount - 2]) - 1 ==
                      kMaxMatchLength,
              "the length symbols reach exactly up to the longest match");
static_assert(kDistanceBase[kDistanceSymbolCount - 1] + (1 << kDistanceExtraBits[kDistanceSymbolCount - 1]) - 1 ==
                  kMaxDistance,
              "the distance symbols reach exactly up to the largest distance");

constexpr std::int32_t LargestOf(const std::int32_t* values, int count) {
  std::int32_t largest = values[0];
  for (int i = 1; i < count; ++i) largest = values[i] > largest ? values[i] : largest;
  return largest;
}
static_assert(LargestOf(kLengthExtraBits, kLengthSymbolCount) <= kMaxExtraBits &&
                  LargestOf(kDistanceExtraBits, kDistanceSymbolCount) == kMaxExtraBits,
              "kMaxExtraBits is the most extra bits of any symbol");

// RFC 1951, 3.2.6, the code lengths of fixed-Huffman blocks: literal/length symbols 0-143 8 bits,
// 144-255 9, 256-279 7, 280-287 8; distance symbols 0-29 5 bits. All 288 literal/length symbols
// have a length; of the 32 five-bit distance codes only those of symbols 0..29 are given, so
// codes 30 and 31 match nothing.
struct FixedLengths {
  std::uint8_t literalLength[kMaxLiteralLengthCodes];
  std::uint8_t distance[kDistanceSymbolCount];
};

constexpr FixedLengths MakeFixedLengths() {
  FixedLengths fixed{};
  for (int symbol = 0; symbol < kMaxLiteralLengthCodes; ++symbol) {
    fixed.literalLength[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
  }
  for (std::uint8_t& length : fixed.distance) length = 5;
  return fixed;
}

inline constexpr FixedLengths kFixedLengths = MakeFixedLengths();

}  // namespace quillmar
