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

extern const std::int32_t kLengthBase[kLengthSymbolCount];          // indexed by symbol - 257
extern const std::int32_t kLengthExtraBits[kLengthSymbolCount];     // indexed by symbol - 257
extern const std::int32_t kDistanceBase[kDistanceSymbolCount];      // indexed by distance symbol
extern const std::int32_t kDistanceExtraBits[kDistanceSymbolCount]; // indexed by distance symbol
extern const std::int32_t kCodeLengthOrder[kCodeLengthSymbolCount]; // header position -> symbol

static_assert(kMaxDistanceCodes == 32, "HDIST is a 5-bit field");
static_assert(kCodeLengthSymbolCount == 19, "HCLEN + 4 is at most 19");
static_assert(kMaxCodeLengthList == 288 + 32, "the longest literal/length and distance lists together");

}  // namespace quillmar
