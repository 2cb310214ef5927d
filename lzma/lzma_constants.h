// The fixed numbers of the LZMA format and of its LZMA2 chunk layer: the range coder's
// probability model, the literal, length and distance coders, the state machine, and the
// LZMA2 control bytes and properties. The decoder and the tests' encoder take them from here.
#pragma once

#include <cstdint>

namespace quillmar {

// The range coder. A probability is an 11-bit estimate that the next bit is 0, moved a
// 32nd of the way towards the bit each time one is coded; the range is renormalised a byte at
// a time once it drops below 2^24.
constexpr int kProbabilityBits = 11;
constexpr std::uint32_t kProbabilityOne = 1u << kProbabilityBits;  // 2048: certainty of a 0
constexpr std::uint32_t kProbabilityStart = kProbabilityOne / 2;   // 1024: both bits alike
constexpr int kProbabilityMoveBits = 5;
constexpr std::uint32_t kRangeTop = 1u << 24;
constexpr int kRangeStartBytes = 5;  // a 0 byte, then the first four bytes of the code

// The position bits: pb picks the state's position context, lp the literal's.
constexpr int kMaxPositionBits = 4;                         // pb and lp at most 4
constexpr int kPositionStates = 1 << kMaxPositionBits;      // 16
constexpr int kMaxLiteralContextBits = 8;                   // lc at most 8 in LZMA...
constexpr int kMaxLiteralBits = 4;                          // ...and lc + lp at most 4 in LZMA2
constexpr int kPropertiesLimit = 9 * 5 * 5;                 // (pb * 5 + lp) * 9 + lc stays below 225

// The state machine: 7 states after a literal (0..6), 5 after a match of some kind (7..11).
constexpr int kStates = 12;
constexpr int kLiteralStates = 7;  // states below this one came from a literal

// A literal's coder: 256 plain probabilities (an 8-level bit tree), then two trees of 256 used
// after a match while the literal's bits agree with the byte at rep0 (indexed by that byte's bit).
constexpr int kLiteralCoderSize = 0x300;
constexpr int kMaxLiteralCoders = 1 << kMaxLiteralBits;  // 16

// Match lengths: 2..9 from a low tree of 3 bits per position state, 10..17 from a mid tree of
// 3 bits, 18..273 from a high tree of 8 bits shared by all position states.
constexpr int kMatchMinLength = 2;
constexpr int kLengthLowBits = 3;
constexpr int kLengthMidBits = 3;
constexpr int kLengthHighBits = 8;
constexpr int kLengthLowSymbols = 1 << kLengthLowBits;    // 8
constexpr int kLengthMidSymbols = 1 << kLengthMidBits;    // 8
constexpr int kLengthHighSymbols = 1 << kLengthHighBits;  // 256
constexpr int kMatchMaxLength = kMatchMinLength + kLengthLowSymbols + kLengthMidSymbols + kLengthHighSymbols - 1;

// Distances. A 6-bit slot per length state (lengths 2, 3, 4 and 5 or more); slots 0..3 are the
// distances 0..3; slot s from 4 on gives (2 | (s & 1)) << ((s >> 1) - 1) plus that many more
// bits: below slot 14 all of them from reverse bit trees of their own, from slot 14 on all but
// the low 4 as direct bits and the low 4 from the shared align tree. Distances are zero-based:
// the bytes reach back distance + 1. The largest value, 0xFFFFFFFF, is the end-of-payload
// marker of a plain LZMA stream, which an LZMA2 chunk never holds.
constexpr int kLengthToDistanceStates = 4;
constexpr int kDistanceSlotBits = 6;
constexpr int kDistanceSlots = 1 << kDistanceSlotBits;  // 64
constexpr int kStartDistanceModelSlot = 4;
constexpr int kEndDistanceModelSlot = 14;
constexpr int kFullDistances = 1 << (kEndDistanceModelSlot >> 1);  // 128
constexpr int kAlignBits = 4;
constexpr int kAlignSize = 1 << kAlignBits;  // 16
constexpr int kSpecialDistanceProbabilities = 1 + kFullDistances - kEndDistanceModelSlot;  // 115
constexpr std::uint32_t kEndMarkerDistance = 0xFFFFFFFFu;

// LZMA2: a control byte starts every chunk. 0x00 ends the stream, 0x01 is an uncompressed
// chunk that resets the dictionary, 0x02 one that does not, 0x03..0x7F are invalid. From 0x80
// on it is an LZMA chunk: bits 5-6 say what it resets (0 nothing, 1 the state, 2 the state and
// new properties follow, 3 that and the dictionary), bits 0-4 are bits 16-20 of its unpacked
// size minus one. Then come, big-endian: the unpacked size minus one (16 bits, LZMA chunks
// only), the packed or stored size minus one (16 bits), and the properties byte when bit 6 is set.
constexpr std::uint8_t kControlEnd = 0x00;
constexpr std::uint8_t kControlUncompressedReset = 0x01;
constexpr std::uint8_t kControlUncompressed = 0x02;
constexpr std::uint8_t kControlLzma = 0x80;
constexpr std::uint8_t kControlLzmaStateReset = 0xA0;
constexpr std::uint8_t kControlLzmaNewProperties = 0xC0;
constexpr std::uint8_t kControlLzmaDictionaryReset = 0xE0;
constexpr int kControlSizeHighBits = 5;
constexpr std::uint32_t kMaxChunkUnpackedSize = 1u << (16 + kControlSizeHighBits);  // 2 MiB
constexpr std::uint32_t kMaxChunkPackedSize = 1u << 16;                              // 64 KiB
constexpr std::uint32_t kMaxUncompressedChunkSize = 1u << 16;                        // 64 KiB

// The tables end where the format's ranges end.
static_assert(kMatchMaxLength == 273, "the longest match");
static_assert(kLengthToDistanceStates + kMatchMinLength - 1 == 5, "length states 2, 3, 4 and 5 or more");
static_assert(kDistanceSlots == 2 * 32, "slot 63 gives 30 more bits, the top of a 32-bit distance");
static_assert((2u | 1u) << ((kDistanceSlots - 1) / 2 - 1) == 0xC0000000u &&
                  0xC0000000u + ((1u << ((kDistanceSlots - 1) / 2 - 1)) - 1) == kEndMarkerDistance,
              "the last slot reaches exactly up to the end-of-payload marker");
// The reverse trees of slots 4..13 share one array: slot s uses the entries at its base
// distance minus s, plus 1 .. 2^bits - 1; the last slot's last entry is the array's last.
static_assert(((2 | (kEndDistanceModelSlot - 1) % 2) << ((kEndDistanceModelSlot - 1) / 2 - 1)) -
                      (kEndDistanceModelSlot - 1) + (1 << ((kEndDistanceModelSlot - 1) / 2 - 1)) - 1 ==
                  kSpecialDistanceProbabilities - 1,
              "the special distance trees fill their array exactly");
static_assert(((2 | 1) << ((kEndDistanceModelSlot - 1) / 2 - 1)) + (1 << ((kEndDistanceModelSlot - 1) / 2 - 1)) ==
                  kFullDistances,
              "the modelled slots cover the distances below kFullDistances");
static_assert(kPropertiesLimit - 1 == (4 * 5 + 4) * 9 + 8, "the largest properties byte is pb 4, lp 4, lc 8");
static_assert(kMaxLiteralCoders * kLiteralCoderSize == 12288, "the literal coders of lc + lp = 4");

}  // namespace quillmar
