// The LZMA symbol decoder: one LZMA2 chunk's packed bytes into its unpacked bytes, with the
// adaptive model carried from chunk to chunk. The chunk layer (lzma2_decoder.h) says when the
// model is reset and with which properties.
#pragma once

#include <cstdint>

#include "lzma/lzma_constants.h"
#include "lzma/lzma_failure.h"
#include "lzma/range_decoder.h"

namespace quillmar {

// lc, lp and pb: how many high bits of the previous byte and low bits of the position choose a
// literal's coder, and how many low bits of the position choose the other decisions' context.
struct LzmaProperties {
  std::uint32_t literalContextBits;   // lc, 0..4 here
  std::uint32_t literalPositionBits;  // lp, 0..4, with lc + lp at most 4
  std::uint32_t positionBits;         // pb, 0..4
};

// The properties byte (pb * 5 + lp) * 9 + lc; false when it is 225 or more or lc + lp is above 4.
bool DecodeLzmaProperties(std::uint8_t byte, LzmaProperties* properties);

// The probabilities of one length coder (there is one for matches and one for repeated matches).
struct LengthProbabilities {
  Probability choice;                                   // 1: the length is 10 or more
  Probability choice2;                                  // 1: the length is 18 or more
  Probability low[kPositionStates][kLengthLowSymbols];  // per position state, the tree of 2..9
  Probability mid[kPositionStates][kLengthMidSymbols];  // per position state, the tree of 10..17
  Probability high[kLengthHighSymbols];                 // the tree of 18..273
};

// Every adaptive probability of the model. The literal coders come last, so a reset need only
// set the 0x300 << (lc + lp) of them that the properties use.
struct LzmaProbabilities {
  Probability isMatch[kStates][kPositionStates];     // 1: a match of some kind, 0: a literal
  Probability isRep[kStates];                        // 1: a repeated match or a short repeat
  Probability isRepG0[kStates];                      // 1: not at rep0
  Probability isRepG1[kStates];                      // 1: not at rep1
  Probability isRepG2[kStates];                      // 1: at rep3, 0: at rep2
  Probability isRep0Long[kStates][kPositionStates];  // 0: one byte at rep0 (a short repeat)
  Probability distanceSlot[kLengthToDistanceStates][kDistanceSlots];  // per length state, the slot tree
  Probability specialDistance[kSpecialDistanceProbabilities];         // reverse trees of slots 4..13
  Probability align[kAlignSize];                                      // the low 4 bits from slot 14 on
  LengthProbabilities matchLength;                                    // lengths of matches
  LengthProbabilities repLength;                                      // lengths of repeated matches
  Probability literal[kMaxLiteralCoders * kLiteralCoderSize];         // kLiteralCoderSize per coder
};

// The model between chunks: what a state reset sets back.
struct LzmaDecoder {
  LzmaProbabilities probabilities;  // the adaptive probabilities
  LzmaProperties properties;        // lc, lp, pb of the last properties set
  std::uint32_t state;              // 0..11: the kinds of the last few symbols
  std::uint32_t rep[4];             // rep0..rep3: the last four distances used, zero-based
};

// Sets the state, the distances and the probabilities back to the start, with new properties.
void ResetLzmaDecoder(LzmaDecoder& decoder, const LzmaProperties& properties);

// Decodes one LZMA chunk: packed[0 .. packedSize) into exactly out[0 .. unpackedSize), its
// matches reaching back to dictionaryStart at most (the output since the last dictionary reset,
// which also gives the position that selects contexts). The caller has made sure out has room.
// kNone when the chunk produced its unpacked size, used its packed bytes exactly and left the
// range decoder's code at 0; otherwise the first failure. Writes nothing outside
// out[0 .. unpackedSize) and reads nothing outside the packed bytes and the dictionary.
Lzma2Failure DecodeLzmaChunk(LzmaDecoder& decoder, const std::uint8_t* packed, std::uint32_t packedSize,
                             const std::uint8_t* dictionaryStart, std::uint8_t* out, std::uint32_t unpackedSize);

}  // namespace quillmar
