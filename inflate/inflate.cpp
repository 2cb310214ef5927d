#include "inflate/inflate.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "inflate/adler32.h"
#include "inflate/decode_table.h"
#include "inflate/deflate_constants.h"

// The fast decoder. It decodes exactly what the bit-serial reference (reference/inflate_reference.cpp)
// decodes, with the same result on every input, but a symbol at a time from lookup tables:
//
// - Input bits sit in a 64-bit buffer. Far from the input's end it is refilled with one 8-byte
//   load; near the end a byte at a time while bytes are left. Bits above the valid count are
//   either zero or the bits of the bytes not yet counted, so a lookup near the end sees zero
//   padding; a code (or field) that needs more bits than are valid fails, as the reference fails
//   when it needs a bit and none is left. The buffer may hold bytes ahead of the last bit used;
//   their content never changes a result.
// - Lookup tables (decode_table.h) are built from the same code lengths as the reference's
//   tables, by the same canonical rule, so over-subscribed and incomplete codes decode as
//   canonical decoding does.
// - The main loop runs while at least kFastInputMargin input bytes and kFastOutputMargin output
//   bytes are left: then no step of one round can run out of either, and bounds are tested once
//   per round. Matches are copied in whole 16- or 8-byte blocks where the distance allows, which
//   may run past the end of the match; the caller's bytes ahead of the output position are kept
//   in a shadow and put back when the loop ends, so the bytes after the output position end up
//   as the caller left them, as with the reference.
// - Once 32 KiB lie behind the output position no distance can reach before the output's
//   start, and the rounds skip that test.
// - The main loop is compiled for the baseline instruction set and for BMI2, chosen at run time.

namespace quillmar {
namespace {

static_assert(std::endian::native == std::endian::little, "the bit buffer loads input words little-endian");

constexpr std::ptrdiff_t kFastInputMargin = 32;    // up to three 8-byte refills per round
constexpr std::ptrdiff_t kFastOutputMargin = 320;  // a round's literals, its match and the copy's overshoot

// The input bits.
struct BitInput {
  const std::uint8_t* next;  // first byte not yet taken into the buffer
  const std::uint8_t* end;   // one past the last input byte
  std::uint64_t buffer;      // the valid bits from bit 0; above them zeros or the bytes at `next`
  std::uint32_t count;       // number of valid bits in `buffer`
};

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Copy16(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 16); }
inline void Copy8(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 8); }
// The low n bits of value, n below 64 (one BZHI where the processor has it).
inline std::uint64_t LowBits(std::uint64_t value, std::uint32_t n) { return value & ((std::uint64_t{1} << n) - 1); }

// The valid bits after a refill, at least.
constexpr std::uint32_t kRefillBits = 56;

// One 8-byte load; at least kRefillBits bits are valid afterwards. Needs 8 bytes left.
// Only the low 6 bits of `count` are the count: the main loop subtracts whole entries from it.
#define QUILLMAR_REFILL_WORD(next, buffer, count)        \
  do {                                                   \
    (buffer) |= Load64(next) << ((count) & 63);          \
    (next) += 7 - (((count) >> 3) & 7);                  \
    (count) |= kRefillBits;                              \
  } while (0)

// Fills the buffer as far as the input allows.
inline void Refill(BitInput& in) {
  if (in.end - in.next >= 8) {
    QUILLMAR_REFILL_WORD(in.next, in.buffer, in.count);
  } else {
    while (in.count < kRefillBits && in.next < in.end) {
      in.buffer |= static_cast<std::uint64_t>(*in.next++) << in.count;
      in.count += 8;
    }
  }
}

// An n-bit field (n at most 13); false when the input runs out.
inline bool ReadField(BitInput& in, std::uint32_t n, std::uint32_t* value) {
  Refill(in);
  if (n > in.count) return false;
  *value = static_cast<std::uint32_t>(LowBits(in.buffer, n));
  in.buffer >>= n;
  in.count -= n;
  return true;
}

// One symbol with every test: its entry and its value (the literal, the length or distance
// with its extra bits, the code-length symbol). False when no code matches or when the code or
// its extra bits need more bits than the input has left.
inline bool DecodeEntry(BitInput& in, const std::uint32_t* table, std::uint32_t tableBits, std::uint32_t* result,
                        std::uint32_t* value) {
  Refill(in);
  std::uint64_t bits = in.buffer;
  std::uint32_t entry = table[LowBits(bits, tableBits)];
  std::uint32_t used = 0;
  if (entry & kEntrySubTable) {
    used = tableBits;
    bits >>= tableBits;
    entry = table[(entry >> 16) + LowBits(bits, (entry >> 8) & 63)];
  }
  used += entry & kEntryConsumeMask;
  if ((entry & (kEntryLiteral | kEntryValue | kEntryEndOfBlock)) == 0 || used > in.count) return false;
  *value = (entry >> 16) + static_cast<std::uint32_t>(LowBits(bits, entry & kEntryConsumeMask) >> ((entry >> 8) & 63));
  in.buffer >>= used;
  in.count -= used;
  *result = entry;
  return true;
}

// Why DecodeEntry refused the next symbol, from the same bits (it leaves the input as it was):
// a code whose bits or extra bits are not all there is cut by the input's end; the code of a
// symbol that never occurs is a bad symbol; bits that begin no code are an incomplete code once
// kMaxCodeLength bits are there, and cut by the input's end before that, as the bit-serial
// decoder, which reads that many bits before it gives up, tells them apart.
__attribute__((noinline, cold)) InflateFailure DecodeEntryFailure(const BitInput& in, const std::uint32_t* table,
                                                                  std::uint32_t tableBits) {
  std::uint64_t bits = in.buffer;
  std::uint32_t entry = table[LowBits(bits, tableBits)];
  std::uint32_t used = 0;
  if (entry & kEntrySubTable) {
    used = tableBits;
    entry = table[(entry >> 16) + LowBits(bits >> tableBits, (entry >> 8) & 63)];
  }
  used += entry & kEntryConsumeMask;
  if (entry & (kEntryLiteral | kEntryValue | kEntryEndOfBlock)) return InflateFailure::kTruncatedInput;
  if ((entry & kEntryConsumeMask) != 0) {
    return used > in.count ? InflateFailure::kTruncatedInput : InflateFailure::kBadSymbol;
  }
  return in.count >= static_cast<std::uint32_t>(kMaxCodeLength) ? InflateFailure::kIncompleteCode
                                                                 : InflateFailure::kTruncatedInput;
}

// The caller's bytes just ahead of the output position. The main loop's copies write whole
// words and may run up to kCopyOvershoot bytes past the end of a match; those bytes are written
// again by later symbols, and whatever is left of them when the loop ends is put back from here,
// so no byte past the output position ever keeps a value that was not the caller's. The main
// loop leaves its rounds each time the output nears the shadow's end, so a larger shadow means
// fewer exits (bench/README.md has the measurements behind its size).
constexpr std::ptrdiff_t kShadowSize = 32768;
constexpr std::ptrdiff_t kCopyOvershoot = 40;
// The most one round of the main loop writes from where it starts: two literals and a match.
constexpr std::ptrdiff_t kRoundReach = 2 + kMaxMatchLength + kCopyOvershoot;
static_assert(kFastOutputMargin >= kRoundReach, "a round of the main loop stays inside the output");
static_assert(kShadowSize > 2 * kRoundReach, "the shadow moves forward in steps of several rounds");
// How far ahead of the output position the main loop asks for the output's cache lines: just
// beyond what the shadow will take next. Prefetching never faults, so it may pass the end.
constexpr std::ptrdiff_t kPrefetchAhead = kShadowSize + 512;

struct OutputShadow {
  std::uint8_t* start;               // the shadow holds the caller's bytes of [start, end)
  std::uint8_t* end;                 // bytes from here on have not been touched
  std::uint8_t bytes[kShadowSize];
};

inline void StartShadow(OutputShadow& shadow, std::uint8_t* out, std::uint8_t* outEnd) {
  std::ptrdiff_t size = std::min(kShadowSize, outEnd - out);
  std::memcpy(shadow.bytes, out, static_cast<std::size_t>(size));
  shadow.start = out;
  shadow.end = out + size;
}

// Moves the shadow's start to `out`: the part still ahead is kept, the caller's bytes after
// its end (still untouched) are added.
void AdvanceShadow(OutputShadow& shadow, std::uint8_t* out, std::uint8_t* outEnd) {
  std::ptrdiff_t kept = shadow.end - out;
  std::memmove(shadow.bytes, shadow.bytes + (out - shadow.start), static_cast<std::size_t>(kept));
  std::ptrdiff_t size = std::min(kShadowSize, outEnd - out);
  std::memcpy(shadow.bytes + kept, shadow.end, static_cast<std::size_t>(size - kept));
  shadow.start = out;
  shadow.end = out + size;
}

// Puts the caller's bytes back from `out` to the end of the shadow.
inline void RestoreShadow(const OutputShadow& shadow, std::uint8_t* out) {
  std::memcpy(out, shadow.bytes + (out - shadow.start), static_cast<std::size_t>(shadow.end - out));
}

// Everything one call works on; local to the call.
struct Inflater {
  BitInput in;
  std::uint8_t* outStart;  // first byte of the caller's buffer
  std::uint8_t* out;       // next byte to write
  std::uint8_t* outEnd;    // one past the last byte that may be written
  // The distance table follows the literal/length table directly, so the main loop reaches
  // both from one base register.
  std::uint32_t literalLength[kLiteralLengthTableSize];
  std::uint32_t distance[kDistanceTableSize];
  std::uint32_t codeLength[kCodeLengthTableSize];
  std::uint8_t codeLengthLengths[kCodeLengthSymbolCount];
  std::uint8_t codeLengths[kMaxCodeLengthList];
  OutputShadow shadow;     // the caller's bytes ahead of the output while the main loop runs
  InflateFailure failure;  // why the decode failed, once it has
};

// The one way out on failure: records why and gives false.
inline bool Fail(Inflater& s, InflateFailure reason) {
  s.failure = reason;
  return false;
}

static_assert(offsetof(Inflater, distance) == offsetof(Inflater, literalLength) + sizeof(Inflater::literalLength),
              "the distance table follows the literal/length table");

bool InflateStored(Inflater& s) {
  BitInput& in = s.in;
  // To the byte boundary, then give the whole bytes still in the buffer back to the input.
  in.buffer >>= in.count & 7;
  in.count &= ~7u;
  in.next -= in.count >> 3;
  in.buffer = 0;
  in.count = 0;
  if (in.end - in.next < 4) return Fail(s, InflateFailure::kTruncatedInput);
  std::uint32_t len = in.next[0] | static_cast<std::uint32_t>(in.next[1]) << 8;
  std::uint32_t nlen = in.next[2] | static_cast<std::uint32_t>(in.next[3]) << 8;
  in.next += 4;
  if (nlen != (len ^ 0xFFFFu)) return Fail(s, InflateFailure::kBadStoredLength);
  if (len > static_cast<std::uint64_t>(s.outEnd - s.out)) return Fail(s, InflateFailure::kOutputFull);
  if (len > static_cast<std::uint64_t>(in.end - in.next)) return Fail(s, InflateFailure::kTruncatedInput);
  if (len != 0) std::memcpy(s.out, in.next, len);
  s.out += len;
  in.next += len;
  return true;
}

bool ReadDynamicTables(Inflater& s) {
  std::uint32_t hlit, hdist, hclen;
  if (!ReadField(s.in, kHlitBits, &hlit) || !ReadField(s.in, kHdistBits, &hdist) ||
      !ReadField(s.in, kHclenBits, &hclen)) {
    return Fail(s, InflateFailure::kTruncatedInput);
  }
  for (std::uint8_t& length : s.codeLengthLengths) length = 0;
  for (std::uint32_t j = 0; j < hclen + kMinCodeLengthCodes; ++j) {
    std::uint32_t v;
    if (!ReadField(s.in, kCodeLengthCodeLengthBits, &v)) return Fail(s, InflateFailure::kTruncatedInput);
    s.codeLengthLengths[kCodeLengthOrder[j]] = static_cast<std::uint8_t>(v);
  }
  BuildDecodeTable(s.codeLengthLengths, kCodeLengthSymbolCount, DecodeTableKind::kCodeLength, kCodeLengthTableBits,
                   s.codeLength);

  for (std::uint8_t& length : s.codeLengths) length = 0;
  const std::uint32_t literalLengthCount = hlit + kMinLiteralLengthCodes;
  std::uint32_t total = literalLengthCount + hdist + kMinDistanceCodes;
  std::uint32_t i = 0;
  while (i < total) {
    std::uint32_t entry, symbol;
    if (!DecodeEntry(s.in, s.codeLength, kCodeLengthTableBits, &entry, &symbol)) {
      return Fail(s, DecodeEntryFailure(s.in, s.codeLength, kCodeLengthTableBits));
    }
    if (symbol < 16) {
      s.codeLengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    std::uint32_t times, r;
    if (symbol == 16) {
      if (!ReadField(s.in, 2, &r)) return Fail(s, InflateFailure::kTruncatedInput);
      if (i == 0) return Fail(s, InflateFailure::kNoLengthToRepeat);
      repeated = s.codeLengths[i - 1];
      times = 3 + r;
    } else if (symbol == 17) {
      if (!ReadField(s.in, 3, &r)) return Fail(s, InflateFailure::kTruncatedInput);
      times = 3 + r;
    } else {
      if (!ReadField(s.in, 7, &r)) return Fail(s, InflateFailure::kTruncatedInput);
      times = 11 + r;
    }
    for (; times > 0 && i < total; --times) s.codeLengths[i++] = repeated;
  }
  BuildDecodeTable(s.codeLengths, static_cast<int>(literalLengthCount), DecodeTableKind::kLiteralLength,
                   kLiteralLengthTableBits, s.literalLength);
  BuildDecodeTable(s.codeLengths + literalLengthCount, static_cast<int>(total - literalLengthCount),
                   DecodeTableKind::kDistance, kDistanceTableBits, s.distance);
  return true;
}

void BuildFixedDecodeTables(Inflater& s) {
  BuildDecodeTable(kFixedLengths.literalLength, kMaxLiteralLengthCodes, DecodeTableKind::kLiteralLength,
                   kLiteralLengthTableBits, s.literalLength);
  BuildDecodeTable(kFixedLengths.distance, kDistanceSymbolCount, DecodeTableKind::kDistance, kDistanceTableBits,
                   s.distance);
}

// Copies a match inside the main loop. For distances of 8 or more five 8-byte words whatever
// the length (all but a few per cent of matches are shorter than 40 bytes, so the branch to the
// loop is seldom taken and seldom mispredicted), then for longer matches 16-byte blocks
// where the distance is 16 or more and 8-byte words otherwise; the copies go in increasing
// order and each reads bytes at least its own size back, so only bytes already final. Writes
// fewer than kCopyOvershoot bytes past the match.
inline void CopyMatchFast(std::uint8_t* out, std::uint64_t distance, std::uint32_t length) {
  const std::uint8_t* from = out - distance;
  std::uint8_t* end = out + length;
  if (distance >= 8) {
    Copy8(out, from);
    Copy8(out + 8, from + 8);
    Copy8(out + 16, from + 16);
    Copy8(out + 24, from + 24);
    Copy8(out + 32, from + 32);
    if (length > 40) {
      std::uint8_t* to = out + 40;
      from += 40;
      if (distance >= 16) {
        do {
          Copy16(to, from);
          to += 16;
          from += 16;
        } while (to < end);
      } else {
        do {
          Copy8(to, from);
          to += 8;
          from += 8;
        } while (to < end);
      }
    }
  } else if (distance == 1) {
    std::uint64_t pattern = 0x0101010101010101ull * *from;
    std::uint8_t* to = out;
    do {
      std::memcpy(to, &pattern, 8);
      to += 8;
    } while (to < end);
  } else {
    // Distances 2 to 7: a byte at a time, so each byte reads one already written.
    for (std::uint32_t k = 0; k < length; ++k) out[k] = from[k];
  }
}

// What the main loop keeps in registers, and how a run of its rounds ended.
struct FastLoopState {
  const std::uint8_t* next;  // as BitInput::next
  std::uint64_t buffer;      // as BitInput::buffer
  std::uint32_t count;       // as BitInput::count in its low 6 bits
  std::uint32_t entry;       // the next symbol's primary entry, already looked up
  std::uint8_t* out;         // the output position
};
enum class RoundsEnd { kLimit, kEndOfBlock, kFailed };

// The extra bits of a length or distance entry, taken from the bits as they stood before the
// entry was consumed: its consume bits hold the code and the extra bits, its code bits the
// code alone. A value entry has no flag in its low byte, so with BMI2 the entry itself is
// BZHI's index.
template <bool kBmi2>
inline std::uint32_t ExtraBitsOf(std::uint64_t saved, std::uint32_t entry) {
#if defined(__x86_64__)
  if constexpr (kBmi2) {
    std::uint64_t low;
    asm("bzhi %2, %1, %0" : "=r"(low) : "r"(saved), "r"(std::uint64_t{entry}));
    return static_cast<std::uint32_t>(low >> ((entry >> 8) & 63));
  }
#endif
  return static_cast<std::uint32_t>(LowBits(saved, entry & kEntryConsumeMask) >> ((entry >> 8) & 63));
}

// What one refill of the main loop must cover: three literals and the look-up of a fourth; or a
// length from the primary table with its extra bits, a distance of the longest code with its
// extra bits, and the look-up of the next symbol.
static_assert(4 * kLiteralLengthTableBits <= kRefillBits, "three literals and a look-up per refill");
static_assert(kLiteralLengthTableBits + LargestOf(kLengthExtraBits, kLengthSymbolCount) + kMaxCodeLength +
                      kMaxExtraBits + kLiteralLengthTableBits <=
                  static_cast<int>(kRefillBits),
              "a length, a distance and a look-up per refill");

// Rounds of the main loop while next <= inFastEnd and out <= outLimit. With kCheckDistance
// false the caller has made sure that at least kMaxDistance bytes lie behind the output
// position, so no distance can reach before the output's start.
template <bool kCheckDistance, bool kBmi2>
__attribute__((always_inline)) inline RoundsEnd RunRounds(FastLoopState& f, const std::uint32_t* literalLength,
                                                          const std::uint8_t* inFastEnd, const std::uint8_t* outLimit,
                                                          const std::uint8_t* outStart) {
  constexpr std::uint32_t kLiteralMask = (1u << kLiteralLengthTableBits) - 1;
  constexpr std::uint32_t kDistanceMask = (1u << kDistanceTableBits) - 1;
  const std::uint8_t* next = f.next;
  std::uint64_t buffer = f.buffer;
  std::uint32_t count = f.count;
  std::uint32_t entry = f.entry;
  std::uint8_t* out = f.out;
  RoundsEnd end = RoundsEnd::kLimit;
  // Each round starts with at least kRefillBits valid bits and the entry of the next symbol looked up.
  // A primary entry's code has at most kLiteralLengthTableBits bits, so three literals and the
  // look-up of a fourth fit into one refill, and so do a match's length, distance and the next
  // look-up when no literal came first (kRefillBits above).
  do {
    std::uint64_t saved = buffer;
    buffer >>= entry & kEntryConsumeMask;
    count -= entry;
    if (entry & kEntryLiteral) {
      std::uint32_t literal = entry;
      entry = literalLength[buffer & kLiteralMask];
      saved = buffer;
      buffer >>= entry & kEntryConsumeMask;
      count -= entry;
      *out++ = static_cast<std::uint8_t>(literal >> 16);
      if (entry & kEntryLiteral) {
        literal = entry;
        entry = literalLength[buffer & kLiteralMask];
        saved = buffer;
        buffer >>= entry & kEntryConsumeMask;
        count -= entry;
        *out++ = static_cast<std::uint8_t>(literal >> 16);
        if (entry & kEntryLiteral) {
          literal = entry;
          entry = literalLength[buffer & kLiteralMask];
          QUILLMAR_REFILL_WORD(next, buffer, count);
          *out++ = static_cast<std::uint8_t>(literal >> 16);
          continue;
        }
      }
      QUILLMAR_REFILL_WORD(next, buffer, count);
    }
    // Not a literal of the primary table: a length, or one of the rare cases.
    if (__builtin_expect((entry & kEntryValue) == 0, 0)) {
      if (entry & kEntryEndOfBlock) {
        end = RoundsEnd::kEndOfBlock;
        break;
      }
      if ((entry & kEntrySubTable) == 0) {
        end = RoundsEnd::kFailed;
        break;
      }
      entry = literalLength[(entry >> 16) + LowBits(buffer, (entry >> 8) & 63)];
      saved = buffer;
      buffer >>= entry & kEntryConsumeMask;
      count -= entry;
      QUILLMAR_REFILL_WORD(next, buffer, count);
      if (entry & kEntryLiteral) {
        *out++ = static_cast<std::uint8_t>(entry >> 16);
        entry = literalLength[buffer & kLiteralMask];
        continue;
      }
      if ((entry & kEntryValue) == 0) {
        end = (entry & kEntryEndOfBlock) ? RoundsEnd::kEndOfBlock : RoundsEnd::kFailed;
        break;
      }
    }
    std::uint32_t length = (entry >> 16) + ExtraBitsOf<kBmi2>(saved, entry);
    entry = literalLength[kLiteralLengthTableSize + (buffer & kDistanceMask)];
    if (__builtin_expect((entry & kEntrySubTable) != 0, 0)) {
      buffer >>= kDistanceTableBits;
      count -= kDistanceTableBits;
      entry = literalLength[kLiteralLengthTableSize + (entry >> 16) + LowBits(buffer, (entry >> 8) & 63)];
    }
    saved = buffer;
    buffer >>= entry & kEntryConsumeMask;
    count -= entry;
    if (__builtin_expect((entry & kEntryValue) == 0, 0)) {
      end = RoundsEnd::kFailed;
      break;
    }
    std::uint64_t distance = (entry >> 16) + ExtraBitsOf<kBmi2>(saved, entry);
    if (kCheckDistance && __builtin_expect(distance > static_cast<std::uint64_t>(out - outStart), 0)) {
      end = RoundsEnd::kFailed;
      break;
    }
    entry = literalLength[buffer & kLiteralMask];
    QUILLMAR_REFILL_WORD(next, buffer, count);
    // The shadow takes the caller's bytes a few kilobytes ahead in one go; asking for those
    // lines a little at a time beforehand keeps that from waiting on memory.
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(out) + kPrefetchAhead), 1, 3);
    CopyMatchFast(out, distance, length);
    out += length;
  } while (next <= inFastEnd && out <= outLimit);
  f.next = next;
  f.buffer = buffer;
  f.count = count;
  f.entry = entry;
  f.out = out;
  return end;
}

// Why a run of rounds failed, from the entry it stopped at. Far from the input's end every
// code's bits are there: a distance entry is one that reached before the output's start, an
// entry without bits is bits that begin no code, any other the code of a symbol that never
// occurs.
__attribute__((noinline, cold)) InflateFailure RoundsFailure(std::uint32_t entry) {
  if (entry & kEntryValue) return InflateFailure::kBadDistance;
  return (entry & kEntryConsumeMask) == 0 ? InflateFailure::kIncompleteCode : InflateFailure::kBadSymbol;
}

// Literals and matches until the end-of-block symbol. Compiled twice (below): for the baseline
// instruction set and for processors with BMI2, whose shifts and bit extracts shorten the
// chain from one symbol to the next.
template <bool kBmi2>
__attribute__((always_inline)) inline bool InflateCodesBody(Inflater& s) {
  const std::uint32_t* const literalLength = s.literalLength;
  const std::uint32_t* const distanceTable = literalLength + kLiteralLengthTableSize;
  std::uint8_t* out = s.out;
  std::uint8_t* const outStart = s.outStart;
  std::uint8_t* const outEnd = s.outEnd;

  if (s.in.end - s.in.next >= kFastInputMargin && outEnd - out >= kFastOutputMargin) {
    const std::uint8_t* const inFastEnd = s.in.end - kFastInputMargin;
    std::uint8_t* const outFastEnd = outEnd - kFastOutputMargin;
    OutputShadow& shadow = s.shadow;
    StartShadow(shadow, out, outEnd);
    FastLoopState f{s.in.next, s.in.buffer, s.in.count, 0, out};
    QUILLMAR_REFILL_WORD(f.next, f.buffer, f.count);
    f.entry = literalLength[f.buffer & ((1u << kLiteralLengthTableBits) - 1)];
    RoundsEnd end;
    for (;;) {
      // Rounds run while out is inside the output's margin and far enough from the shadow's end
      // that a round cannot pass it; the first kMaxDistance bytes with the distance test.
      std::uint8_t* outLimit = std::min(outFastEnd, shadow.end - kRoundReach);
      if (static_cast<std::uint64_t>(f.out - outStart) < kMaxDistance) {
        if (static_cast<std::uint64_t>(outLimit - outStart) > kMaxDistance) outLimit = outStart + kMaxDistance;
        end = RunRounds<true, kBmi2>(f, literalLength, inFastEnd, outLimit, outStart);
      } else {
        end = RunRounds<false, kBmi2>(f, literalLength, inFastEnd, outLimit, outStart);
      }
      if (end != RoundsEnd::kLimit || f.next > inFastEnd || f.out > outFastEnd) break;
      if (f.out > shadow.end - kRoundReach) AdvanceShadow(shadow, f.out, outEnd);
    }
    out = f.out;
    RestoreShadow(shadow, out);
    s.in.next = f.next;
    s.in.buffer = f.buffer;
    s.in.count = f.count & 63;
    // After a failure nothing of the failing symbol has been written.
    if (end == RoundsEnd::kFailed) return Fail(s, RoundsFailure(f.entry));
    if (end == RoundsEnd::kEndOfBlock) {
      s.out = out;
      return true;
    }
  }

  // Near either end: one symbol at a time, every test as the reference makes it.
  for (;;) {
    std::uint32_t entry, value;
    if (!DecodeEntry(s.in, literalLength, kLiteralLengthTableBits, &entry, &value)) {
      return Fail(s, DecodeEntryFailure(s.in, literalLength, kLiteralLengthTableBits));
    }
    if (entry & kEntryLiteral) {
      if (out == outEnd) return Fail(s, InflateFailure::kOutputFull);
      *out++ = static_cast<std::uint8_t>(value);
      continue;
    }
    if (entry & kEntryEndOfBlock) {
      s.out = out;
      return true;
    }
    std::uint64_t length = value;
    if (!DecodeEntry(s.in, distanceTable, kDistanceTableBits, &entry, &value)) {
      return Fail(s, DecodeEntryFailure(s.in, distanceTable, kDistanceTableBits));
    }
    std::uint64_t distance = value;
    if (distance > static_cast<std::uint64_t>(out - outStart)) return Fail(s, InflateFailure::kBadDistance);
    if (length > static_cast<std::uint64_t>(outEnd - out)) return Fail(s, InflateFailure::kOutputFull);
    const std::uint8_t* from = out - distance;
    for (std::uint64_t k = 0; k < length; ++k) out[k] = from[k];
    out += length;
  }
}

bool InflateCodesBaseline(Inflater& s) { return InflateCodesBody<false>(s); }

// QUILLMAR_INFLATE_BASELINE_ONLY (a test build) keeps to the baseline code on any processor.
#if defined(__x86_64__) && !defined(QUILLMAR_INFLATE_BASELINE_ONLY)
__attribute__((target("bmi,bmi2"))) bool InflateCodesBmi2(Inflater& s) { return InflateCodesBody<true>(s); }

bool InflateCodes(Inflater& s) {
  return __builtin_cpu_supports("bmi2") ? InflateCodesBmi2(s) : InflateCodesBaseline(s);
}
#else
bool InflateCodes(Inflater& s) { return InflateCodesBaseline(s); }
#endif

}  // namespace

namespace {

// The block loop. With `adler` set, the bytes of each block are folded into *adler as soon as
// the block ends, while they are still in the processor's caches: a separate pass over a large
// output afterwards would wait on memory for most of its time.
// With `chunk` set the data are one chunk of a longer stream: the decode ends, true, after a
// block that is not final and leaves neither input bytes nor bits, once the output is full;
// such a block with room left in the output, or a final block, makes it false.
bool InflateBlocks(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                   std::uint64_t outputCapacity, std::uint64_t* produced, std::uint32_t* adler,
                   InflateFailure* failure, bool chunk = false) {
  Inflater s;
  s.in = BitInput{input, input + inputLength, 0, 0};
  s.outStart = output;
  s.out = output;
  s.outEnd = output + outputCapacity;
  s.failure = InflateFailure::kNone;
  std::uint8_t* summed = output;  // the bytes before it are in *adler
  for (;;) {
    std::uint32_t final, type;
    bool ok = false;
    if (!ReadField(s.in, 1, &final) || !ReadField(s.in, 2, &type)) {
      Fail(s, InflateFailure::kTruncatedInput);
    } else if (type == 0) {
      ok = InflateStored(s);
    } else if (type == 1) {
      BuildFixedDecodeTables(s);
      ok = InflateCodes(s);
    } else if (type == 2) {
      ok = ReadDynamicTables(s) && InflateCodes(s);
    } else {
      Fail(s, InflateFailure::kBadBlockType);
    }
    if (!ok) {
      *failure = s.failure;
      return false;
    }
    if (adler != nullptr && s.out != summed) {
      *adler = Adler32(*adler, summed, static_cast<std::uint64_t>(s.out - summed));
      summed = s.out;
    }
    if (chunk && (final == 1 || (s.in.next == s.in.end && s.in.count == 0))) {
      if (final == 1 || s.out != s.outEnd) {
        *failure = InflateFailure::kTruncatedInput;  // not a chunk that ends where the next begins
        return false;
      }
      final = 1;
    }
    if (final == 1) {
      *produced = static_cast<std::uint64_t>(s.out - s.outStart);
      *failure = InflateFailure::kNone;
      return true;
    }
  }
}

}  // namespace

bool InflateRawWithReason(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                          std::uint64_t outputCapacity, std::uint64_t* produced, InflateFailure* failure) {
  return InflateBlocks(input, inputLength, output, outputCapacity, produced, nullptr, failure);
}

bool InflateRaw(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                std::uint64_t outputCapacity, std::uint64_t* produced) {
  InflateFailure failure;
  return InflateBlocks(input, inputLength, output, outputCapacity, produced, nullptr, &failure);
}

bool InflateRawWithAdler32(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                           std::uint64_t outputCapacity, std::uint64_t* produced, std::uint32_t* adler) {
  std::uint32_t sum = *adler;
  InflateFailure failure;
  if (!InflateBlocks(input, inputLength, output, outputCapacity, produced, &sum, &failure)) return false;
  *adler = sum;
  return true;
}

bool InflateRawChunk(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                     std::uint64_t outputCapacity, std::uint32_t* adler) {
  std::uint32_t sum = *adler;
  std::uint64_t produced = 0;
  InflateFailure failure;
  if (!InflateBlocks(input, inputLength, output, outputCapacity, &produced, &sum, &failure, true)) return false;
  *adler = sum;
  return true;
}

}  // namespace quillmar
