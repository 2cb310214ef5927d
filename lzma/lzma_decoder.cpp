#include "lzma/lzma_decoder.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

// The symbol decoder. Each step of the main loop decodes one symbol:
//
//   isMatch 0                         a literal (after a match: matched against the byte at rep0)
//   isMatch 1, isRep 0                a match: length, then distance; the distances shift down
//   isMatch 1, isRep 1, isRepG0 0     isRep0Long 0: a short repeat, one byte at rep0;
//                                     isRep0Long 1: a repeated match at rep0, then its length
//   isMatch 1, isRep 1, isRepG0 1     a repeated match at rep1 (isRepG1 0), rep2 (isRepG2 0) or
//                                     rep3, which moves to the front; then its length
//
// The state remembers the kinds of the last few symbols and picks the contexts of the next.
// The whole output since the last dictionary reset is the dictionary, so a match copies
// straight from the output: no circular buffer, no copy out of one. The range decoder and the
// model's small values live in locals for the whole chunk.

namespace quillmar {
namespace {

// The state after each kind of symbol. States 0..6 follow a literal, 7..11 a match of some kind.
constexpr std::uint8_t kStateAfterLiteral[kStates] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};
constexpr std::uint32_t StateAfterMatch(std::uint32_t state) { return state < kLiteralStates ? 7 : 10; }
constexpr std::uint32_t StateAfterRep(std::uint32_t state) { return state < kLiteralStates ? 8 : 11; }
constexpr std::uint32_t StateAfterShortRep(std::uint32_t state) { return state < kLiteralStates ? 9 : 11; }

// Every probability starts at one half. The record holds probabilities only, the literal
// coders last, so its bytes are set from a block of start values up to the end of the literal
// coders in use.
void StartProbabilities(LzmaProbabilities& p, std::size_t literalCoders) {
  static_assert(std::is_trivially_copyable_v<LzmaProbabilities>, "the record is copied as bytes");
  static_assert(offsetof(LzmaProbabilities, literal) + sizeof(p.literal) == sizeof(LzmaProbabilities),
                "the literal coders come last");
  Probability block[256];
  for (Probability& start : block) start = kProbabilityStart;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&p);
  std::size_t size = offsetof(LzmaProbabilities, literal) + literalCoders * kLiteralCoderSize * sizeof(Probability);
  for (std::size_t at = 0; at < size; at += sizeof block) {
    std::memcpy(bytes + at, block, size - at < sizeof block ? size - at : sizeof block);
  }
}

// A match length minus kMatchMinLength (0..271).
__attribute__((always_inline)) inline std::uint32_t DecodeLength(RangeDecoder& rc, LengthProbabilities& p,
                                                                 std::uint32_t positionState) {
  if (DecodeBit(rc, &p.choice) == 0) return DecodeBitTree<kLengthLowBits>(rc, p.low[positionState]);
  if (DecodeBit(rc, &p.choice2) == 0) {
    return kLengthLowSymbols + DecodeBitTree<kLengthMidBits>(rc, p.mid[positionState]);
  }
  return kLengthLowSymbols + kLengthMidSymbols + DecodeBitTree<kLengthHighBits>(rc, p.high);
}

// A match's zero-based distance, from its length minus kMatchMinLength.
__attribute__((always_inline)) inline std::uint32_t DecodeDistance(RangeDecoder& rc, LzmaProbabilities& p,
                                                                   std::uint32_t length) {
  std::uint32_t lengthState = length < kLengthToDistanceStates ? length : kLengthToDistanceStates - 1;
  std::uint32_t slot = DecodeBitTree<kDistanceSlotBits>(rc, p.distanceSlot[lengthState]);
  if (slot < kStartDistanceModelSlot) return slot;
  int bits = static_cast<int>(slot >> 1) - 1;
  std::uint32_t distance = (2 | (slot & 1)) << bits;
  if (slot < kEndDistanceModelSlot) {
    return distance + DecodeReverseBitTree(rc, p.specialDistance + distance - slot, bits);
  }
  distance += DecodeDirectBits(rc, bits - kAlignBits) << kAlignBits;
  return distance + DecodeReverseBitTree(rc, p.align, kAlignBits);
}

// Copies a match of `length` bytes from `distance` bytes back (distance at least 1, both
// checked). Words where the distance lets each one read only bytes already final and the chunk
// has room for a word's overshoot; bytes otherwise.
__attribute__((always_inline)) inline void CopyMatch(std::uint8_t* out, std::uint64_t distance, std::uint32_t length,
                                                     const std::uint8_t* chunkEnd) {
  const std::uint8_t* from = out - distance;
  std::uint8_t* end = out + length;
  if (distance >= 8 && chunkEnd - end >= 8) {
    do {
      std::memcpy(out, from, 8);
      out += 8;
      from += 8;
    } while (out < end);
  } else if (distance == 1) {
    std::memset(out, *from, length);
  } else {
    for (std::uint32_t k = 0; k < length; ++k) out[k] = from[k];
  }
}

}  // namespace

bool DecodeLzmaProperties(std::uint8_t byte, LzmaProperties* properties) {
  if (byte >= kPropertiesLimit) return false;
  std::uint32_t lc = byte % 9;
  std::uint32_t lp = (byte / 9) % 5;
  std::uint32_t pb = byte / 45;
  if (lc + lp > kMaxLiteralBits) return false;
  *properties = LzmaProperties{lc, lp, pb};
  return true;
}

void ResetLzmaDecoder(LzmaDecoder& decoder, const LzmaProperties& properties) {
  decoder.properties = properties;
  decoder.state = 0;
  for (std::uint32_t& rep : decoder.rep) rep = 0;
  StartProbabilities(decoder.probabilities,
                     std::size_t{1} << (properties.literalContextBits + properties.literalPositionBits));
}

Lzma2Failure DecodeLzmaChunk(LzmaDecoder& decoder, const std::uint8_t* packed, std::uint32_t packedSize,
                             const std::uint8_t* dictionaryStart, std::uint8_t* out, std::uint32_t unpackedSize) {
  RangeDecoder rc;
  Lzma2Failure start = StartRangeDecoder(rc, packed, packedSize);
  if (start != Lzma2Failure::kNone) return start;

  LzmaProbabilities& p = decoder.probabilities;
  const std::uint8_t* const dictionary = dictionaryStart;
  std::uint8_t* const chunkEnd = out + unpackedSize;
  const std::uint32_t lc = decoder.properties.literalContextBits;
  const std::uint32_t lpMask = (1u << decoder.properties.literalPositionBits) - 1;
  const std::uint32_t pbMask = (1u << decoder.properties.positionBits) - 1;
  std::uint32_t state = decoder.state;
  std::uint32_t rep0 = decoder.rep[0];
  std::uint32_t rep1 = decoder.rep[1];
  std::uint32_t rep2 = decoder.rep[2];
  std::uint32_t rep3 = decoder.rep[3];
  Lzma2Failure failure = Lzma2Failure::kNone;
  // The chunk's last packed bytes, once fewer than a symbol's worth are left, followed by zeros
  // (what the code takes in past the end). `reserve` is how many must be left before a symbol:
  // a symbol's worth while they are read from the input; none in the tail, where `next` past
  // `end` means that the code wanted more bytes than the chunk holds, and the chunk ends there.
  std::uint8_t tail[2 * kMaxSymbolPackedBytes];
  std::ptrdiff_t reserve = kMaxSymbolPackedBytes;

  while (out < chunkEnd) {
    if (__builtin_expect(rc.end - rc.next < reserve, 0)) {
      if (reserve == 0) break;
      std::size_t left = static_cast<std::size_t>(rc.end - rc.next);
      std::memcpy(tail, rc.next, left);
      std::memset(tail + left, 0, sizeof tail - left);
      rc.next = tail;
      rc.end = tail + left;
      reserve = 0;
    }
    const std::uint64_t position = static_cast<std::uint64_t>(out - dictionary);
    const std::uint32_t positionState = static_cast<std::uint32_t>(position) & pbMask;

    if (DecodeBit(rc, &p.isMatch[state][positionState]) == 0) {
      // A literal. Its coder: the low lp bits of the position and the high lc bits of the
      // byte before it (0 at the dictionary's start).
      std::uint32_t previous = position != 0 ? out[-1] : 0;
      Probability* coder =
          p.literal + kLiteralCoderSize * (((static_cast<std::uint32_t>(position) & lpMask) << lc) + (previous >> (8 - lc)));
      std::uint32_t symbol;
      if (state < kLiteralStates) {
        symbol = DecodeBitTree<8>(rc, coder);
      } else {
        // After a match: while the bits agree with the byte at rep0, from the tree of that
        // byte's bit (coder + 0x100 or + 0x200); from the first difference on, from the plain
        // tree. `offset` is 0x100 while they agree and 0 after. A match of some kind has
        // checked rep0 against this dictionary, which only grew since.
        std::uint32_t matchByte = out[-static_cast<std::ptrdiff_t>(rep0) - 1];
        std::uint32_t offset = 0x100;
        symbol = 1;
        for (int k = 0; k < 8; ++k) {
          matchByte <<= 1;
          std::uint32_t matchBit = matchByte & offset;
          std::uint32_t one = DecodeBitMask(rc, coder + offset + matchBit + symbol);
          symbol = (symbol << 1) + (one & 1);
          offset &= matchBit ^ ~one;
        }
      }
      *out++ = static_cast<std::uint8_t>(symbol);
      state = kStateAfterLiteral[state];
      continue;
    }

    // A match of some kind. A repeated match first says which distance it repeats; both kinds
    // then give a length (from a coder of their own); a match ends with its new distance.
    bool newDistance = DecodeBit(rc, &p.isRep[state]) == 0;
    if (newDistance) {
      state = StateAfterMatch(state);
    } else {
      if (DecodeBit(rc, &p.isRepG0[state]) == 0) {
        if (DecodeBit(rc, &p.isRep0Long[state][positionState]) == 0) {
          if (rep0 >= position) {
            failure = Lzma2Failure::kBadDistance;
            break;
          }
          state = StateAfterShortRep(state);
          *out = out[-static_cast<std::ptrdiff_t>(rep0) - 1];
          ++out;
          continue;
        }
      } else {
        std::uint32_t distance;
        if (DecodeBit(rc, &p.isRepG1[state]) == 0) {
          distance = rep1;
        } else {
          if (DecodeBit(rc, &p.isRepG2[state]) == 0) {
            distance = rep2;
          } else {
            distance = rep3;
            rep3 = rep2;
          }
          rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = distance;
      }
      state = StateAfterRep(state);
    }
    std::uint32_t length = DecodeLength(rc, newDistance ? p.matchLength : p.repLength, positionState);
    if (newDistance) {
      std::uint32_t distance = DecodeDistance(rc, p, length);
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = distance;
      // The end-of-payload marker: no chunk holds one (below 4 GiB of dictionary the distance
      // test after this one refuses it too).
      if (distance == kEndMarkerDistance) {
        failure = Lzma2Failure::kBadDistance;
        break;
      }
    }

    if (rep0 >= position) {
      failure = Lzma2Failure::kBadDistance;
      break;
    }
    length += kMatchMinLength;
    if (length > static_cast<std::uint64_t>(chunkEnd - out)) {
      failure = Lzma2Failure::kMatchPastChunk;
      break;
    }
    CopyMatch(out, std::uint64_t{rep0} + 1, length, chunkEnd);
    out += length;
  }

  // The input's shortage came first when bytes were wanted past the packed size.
  if (rc.next > rc.end) return Lzma2Failure::kPackedDataShort;
  if (failure != Lzma2Failure::kNone) return failure;
  if (rc.next != rc.end) return Lzma2Failure::kPackedDataLeft;
  if (rc.code != 0) return Lzma2Failure::kRangeNotFinished;
  decoder.state = state;
  decoder.rep[0] = rep0;
  decoder.rep[1] = rep1;
  decoder.rep[2] = rep2;
  decoder.rep[3] = rep3;
  return Lzma2Failure::kNone;
}

}  // namespace quillmar
