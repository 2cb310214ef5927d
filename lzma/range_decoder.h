// The range decoder of LZMA: adaptive binary decisions read from one chunk's packed bytes,
// and the bit trees the format builds from them. Inline, because the chunk decoder's main loop
// is nothing but these steps: it keeps its RangeDecoder in a local, which the compiler holds in
// registers.
//
// Format notes. The coded value is a number in [0, 2^32) that the encoder narrows with every
// bit; `range` is the width of the part still open and `code` the value's place in it, from
// its bottom. A bit with probability p (of a 0, in 2048ths) splits the range at
// bound = (range >> 11) * p: a code below it is a 0 and the range becomes the lower part, else
// a 1 and both move up past it. Whenever the range falls below 2^24 after a bit it grows by a
// byte and the next packed byte enters the code, so a chunk's decoder reads exactly the bytes
// its encoder wrote once it has decoded the chunk's last bit. The encoder's first byte is
// always 0 (it carries nothing) and its flush leaves the code at 0.
#pragma once

#include <cstdint>

#include "lzma/lzma_constants.h"
#include "lzma/lzma_failure.h"

namespace quillmar {

// A probability of a 0 bit, in 2048ths.
using Probability = std::uint16_t;

// The most packed bytes one symbol can take: each bit takes at most one. The longest symbol is
// a match with a length from the high tree (isMatch, isRep, two choices and 8 bits), a distance
// slot of 6 bits and the 30 bits of slot 63's distance (26 direct, 4 from the align tree).
constexpr int kMaxSymbolPackedBytes = 2 + 10 + 6 + 30;

// The decoder's state over one chunk's packed bytes. The decoder takes a byte without testing
// for the end: its caller keeps kMaxSymbolPackedBytes readable bytes past `next` before every
// symbol (moving the chunk's last bytes into a buffer with zeros after them when fewer are left),
// so the hot loop tests no bound of the input per bit. A code that wanted bytes past the chunk's
// end leaves `next` past `end`.
struct RangeDecoder {
  std::uint32_t range;       // width of the interval still open; at least 2^24 between bits
  std::uint32_t code;        // the coded value's distance from the interval's bottom; below range
  const std::uint8_t* next;  // next packed byte to take into the code
  const std::uint8_t* end;   // one past the chunk's last packed byte
};

// Starts decoding packed[0 .. size). False when the range code cannot begin there: fewer
// than the five start bytes, a first byte other than 0, or the code 0xFFFFFFFF, which equals
// the whole range and so lies outside it.
inline Lzma2Failure StartRangeDecoder(RangeDecoder& rc, const std::uint8_t* packed, std::uint32_t size) {
  if (size < kRangeStartBytes) return Lzma2Failure::kPackedDataShort;
  if (packed[0] != 0) return Lzma2Failure::kBadRangeStart;
  rc.range = 0xFFFFFFFFu;
  rc.code = static_cast<std::uint32_t>(packed[1]) << 24 | static_cast<std::uint32_t>(packed[2]) << 16 |
            static_cast<std::uint32_t>(packed[3]) << 8 | packed[4];
  if (rc.code == rc.range) return Lzma2Failure::kBadRangeStart;
  rc.next = packed + kRangeStartBytes;
  rc.end = packed + size;
  return Lzma2Failure::kNone;
}

// After a bit: at most one byte is ever needed, since no bit narrows the range by more than 2^11.
// Whether one is due is as good as random from bit to bit, so on x86-64 there is no branch:
// the shifted range and code and the next byte are computed every time and three conditional
// moves keep them or not (the byte is read either way; the caller keeps it readable).
// QUILLMAR_LZMA_PORTABLE keeps the branch.
__attribute__((always_inline)) inline void Normalize(RangeDecoder& rc) {
#if defined(__x86_64__) && !defined(QUILLMAR_LZMA_PORTABLE)
  std::uint32_t range = rc.range;
  std::uint32_t code = rc.code;
  const std::uint8_t* next = rc.next;
  std::uint32_t shiftedRange = range << 8;
  std::uint32_t shiftedCode = (code << 8) | *next;
  const std::uint8_t* after = next + 1;
  asm("cmp %[top], %[range]\n\t"
      "cmovb %[shiftedCode], %[code]\n\t"
      "cmovb %[after], %[next]\n\t"
      "cmovb %[shiftedRange], %[range]"
      : [range] "+&r"(range), [code] "+&r"(code), [next] "+&r"(next)
      : [top] "i"(kRangeTop), [shiftedRange] "r"(shiftedRange), [shiftedCode] "r"(shiftedCode), [after] "r"(after)
      : "cc");
  rc.range = range;
  rc.code = code;
  rc.next = next;
#else
  if (rc.range < kRangeTop) {
    rc.range <<= 8;
    rc.code = (rc.code << 8) | *rc.next++;
  }
#endif
}

// One bit with the adaptive probability *p, which moves towards the bit decoded.
__attribute__((always_inline)) inline std::uint32_t DecodeBit(RangeDecoder& rc, Probability* p) {
  std::uint32_t probability = *p;
  std::uint32_t bound = (rc.range >> kProbabilityBits) * probability;
  std::uint32_t bit;
  if (rc.code < bound) {
    rc.range = bound;
    *p = static_cast<Probability>(probability + ((kProbabilityOne - probability) >> kProbabilityMoveBits));
    bit = 0;
  } else {
    rc.range -= bound;
    rc.code -= bound;
    *p = static_cast<Probability>(probability - (probability >> kProbabilityMoveBits));
    bit = 1;
  }
  Normalize(rc);
  return bit;
}

// One bit with *p, whose value `probability` the caller has loaded already, as DecodeBit
// decodes it but without a branch on the bit, which in a bit tree is as good as random: both
// outcomes are computed and one is chosen. Gives a mask of the bit: all ones for a 1, 0 for a
// 0. On x86-64 the choice is two conditional moves and the mask comes from the same
// comparison's carry (from the plain code the compiler makes longer mask arithmetic, or a
// branch); QUILLMAR_LZMA_PORTABLE (a test build) keeps to the plain code.
__attribute__((always_inline)) inline std::uint32_t DecodeBitMask(RangeDecoder& rc, Probability* p,
                                                                  std::uint32_t probability) {
  std::uint32_t bound = (rc.range >> kProbabilityBits) * probability;
  std::uint32_t towardsZero = probability + ((kProbabilityOne - probability) >> kProbabilityMoveBits);
  std::uint32_t towardsOne = probability - (probability >> kProbabilityMoveBits);
#if defined(__x86_64__) && !defined(QUILLMAR_LZMA_PORTABLE)
  std::uint32_t range = bound;
  std::uint32_t code = rc.code;
  std::uint32_t zero;  // all ones for a 0 bit (code below bound: the carry of the comparison)
  asm("cmp %[bound], %[code]\n\t"
      "cmovae %[rangeOne], %[range]\n\t"
      "cmovae %[codeOne], %[code]\n\t"
      "sbb %[zero], %[zero]"
      : [range] "+&r"(range), [code] "+&r"(code), [zero] "=&r"(zero)
      : [bound] "r"(bound), [rangeOne] "r"(rc.range - bound), [codeOne] "r"(rc.code - bound)
      : "cc");
  rc.range = range;
  rc.code = code;
  std::uint32_t one = ~zero;
#else
  std::uint32_t one = 0u - static_cast<std::uint32_t>(rc.code >= bound);
  rc.range = (bound & ~one) | ((rc.range - bound) & one);
  rc.code -= bound & one;
#endif
  *p = static_cast<Probability>((towardsZero & ~one) | (towardsOne & one));
  Normalize(rc);
  return one;
}

// The same, loading *p itself.
__attribute__((always_inline)) inline std::uint32_t DecodeBitMask(RangeDecoder& rc, Probability* p) {
  return DecodeBitMask(rc, p, *p);
}

// A bits-bit number from a bit tree of 2^bits - 1 nodes (tree[1 ..]), its most significant
// bit first. The probabilities of both children of a node are loaded before its bit decides
// which of them comes next, so that the load is not part of the chain from bit to bit.
template <int kBits>
__attribute__((always_inline)) inline std::uint32_t DecodeBitTree(RangeDecoder& rc, Probability* tree) {
  std::uint32_t symbol = 1;
  std::uint32_t probability = tree[1];
  for (int k = 1; k < kBits; ++k) {
    std::uint32_t zeroChild = tree[2 * symbol];
    std::uint32_t oneChild = tree[2 * symbol + 1];
    std::uint32_t one = DecodeBitMask(rc, tree + symbol, probability);
    symbol = (symbol << 1) + (one & 1);
    probability = (zeroChild & ~one) | (oneChild & one);
  }
  symbol = (symbol << 1) + (DecodeBitMask(rc, tree + symbol, probability) & 1);
  return symbol - (1u << kBits);
}

// A bits-bit number from a reverse bit tree (tree[1 ..]), its least significant bit first.
__attribute__((always_inline)) inline std::uint32_t DecodeReverseBitTree(RangeDecoder& rc, Probability* tree,
                                                                         int bits) {
  std::uint32_t node = 1;
  std::uint32_t value = 0;
  for (int k = 0; k < bits; ++k) {
    std::uint32_t bit = DecodeBitMask(rc, tree + node) & 1;
    node = (node << 1) + bit;
    value |= bit << k;
  }
  return value;
}

// count bits of probability one half each, most significant first (count at most 26).
__attribute__((always_inline)) inline std::uint32_t DecodeDirectBits(RangeDecoder& rc, int count) {
  std::uint32_t value = 0;
  do {
    rc.range >>= 1;
    // The bit is 1 when the code lies in the upper half, which is then taken off the code.
    std::uint32_t below = rc.code < rc.range ? 1u : 0u;
    rc.code -= rc.range & (below - 1);
    value = (value << 1) | (below ^ 1u);
    Normalize(rc);
  } while (--count != 0);
  return value;
}

}  // namespace quillmar
