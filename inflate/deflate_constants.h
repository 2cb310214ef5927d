// The fixed numbers of the DEFLATE format: match lengths and distances, and the order in which
// a dynamic block header lists the code-length code lengths.
#pragma once

#include <cstdint>

namespace quillmar {

constexpr int kLengthSymbolCount = 29;    // length symbols 257..285
constexpr int kDistanceSymbolCount = 30;  // distance symbols 0..29
constexpr int kCodeLengthSymbolCount = 19;
constexpr int kMaxDistanceCodes = 32;     // HDIST = 31 asks for 32 distance lengths
constexpr int kMaxCodeLengthList = 320;   // 288 literal/length + 32 distance lengths
constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthSymbol = 257;
constexpr int kLastLengthSymbol = 285;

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
// RFC 1951, 3.2.7: the code-length code lengths come in this order of symbols.
inline constexpr std::int32_t kCodeLengthOrder[kCodeLengthSymbolCount] = {  // header position -> symbol
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

static_assert(kMaxDistanceCodes == 32, "HDIST is a 5-bit field");
static_assert(kCodeLengthSymbolCount == 19, "HCLEN + 4 is at most 19");
static_assert(kMaxCodeLengthList == 288 + 32, "the longest literal/length and distance lists together");

}  // namespace quillmar
