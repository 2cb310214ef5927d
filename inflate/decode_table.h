// Lookup tables for the fast decoder: the canonical code of a HuffmanTable spread out so that
// the next few input bits index an entry directly, with sub-tables for the longer codes.
#pragma once

#include <cstdint>

#include "inflate/deflate_constants.h"

namespace quillmar {

// One entry says what the next bits decode to:
//   bits 0..5    bits to consume: the code's bits plus the extra bits that follow it (length
//                and distance symbols), so one shift takes both; for a sub-table link the
//                primary index bits
//   bits 6, 7    kEntryEndOfBlock, kEntrySubTable
//   bits 8..13   the code's own bits (inside a sub-table: those after the primary index bits);
//                for a sub-table link the index bits of the sub-table
//   bits 14, 15  kEntryValue, kEntryLiteral; an entry without any flag: no code matches
//   bits 16..31  the literal byte, the length or distance base, the code-length symbol, or the
//                index of the linked sub-table's first entry
// A 64-bit shift by the entry itself consumes its bits, and by the entry over 8 skips its code.
constexpr std::uint32_t kEntryConsumeMask = 0x3F;
constexpr std::uint32_t kEntryEndOfBlock = 0x40;
constexpr std::uint32_t kEntrySubTable = 0x80;
constexpr std::uint32_t kEntryValue = 0x4000;    // a length, a distance or a code-length symbol
constexpr std::uint32_t kEntryLiteral = 0x8000;

enum class DecodeTableKind { kLiteralLength, kDistance, kCodeLength };

constexpr int kLiteralLengthTableBits = 11;
constexpr int kDistanceTableBits = 8;
constexpr int kCodeLengthTableBits = 7;

// The most entries BuildDecodeTable uses for a primary table of `tableBits` bits and an alphabet
// of `symbolCount` symbols (at most 2^tableBits and kMaxLiteralLengthCodes), over every code set
// of lengths up to kMaxCodeLength: complete, incomplete and over-subscribed ones (only their
// reachable codes are entered, and those form a complete or incomplete code of their own).
//
// The codes longer than tableBits come, in canonical order, with nondecreasing lengths in
// consecutive code space from the first primary slot no shorter code took, and every slot they
// reach gets one sub-table of 2^(its longest code's length - tableBits) entries. A slot that
// later codes follow is filled completely: with codes a..b bits long (a < b) that takes at
// least 2^(a - tableBits) - 1 codes of a bits, then one each of a + 1 .. b - 1 and two of b,
// 2^(a - tableBits) + b - a codes in all (2^(b - tableBits) when a == b), and the codes after
// it are at least b bits long. Only the last slot may stay partly empty, and one code of
// kMaxCodeLength bits gives it the largest sub-table. The most over all such sequences is found
// below over the shortest length allowed and the symbols left; with no more symbols than
// primary slots, the slots never run out first. tests/inflate/decode_table_bound.py checks this
// against every code set by brute force for code lengths up to 7 and gives 2,362 entries for
// 11 bits and 288 symbols, 534 for 8 bits and 32, with code sets that reach them.
constexpr int MaxDecodeTableEntries(int tableBits, int symbolCount) {
  // most[a][s]: the most sub-table entries that s symbols give whose codes are at least a bits.
  int most[kMaxCodeLength + 1][kMaxLiteralLengthCodes + 1] = {};
  for (int a = kMaxCodeLength; a > tableBits; --a) {
    for (int s = 1; s <= symbolCount; ++s) {
      int best = 1 << (kMaxCodeLength - tableBits);  // the last slot, with one code
      for (int b = a; b <= kMaxCodeLength; ++b) {
        int cost = (1 << (a - tableBits)) + b - a;
        if (cost > s) break;
        int entries = (1 << (b - tableBits)) + most[b][s - cost];
        if (entries > best) best = entries;
      }
      most[a][s] = best;
    }
  }
  return (1 << tableBits) + (tableBits < kMaxCodeLength ? most[tableBits + 1][symbolCount] : 0);
}

constexpr int kLiteralLengthTableSize = MaxDecodeTableEntries(kLiteralLengthTableBits, kMaxLiteralLengthCodes);
constexpr int kDistanceTableSize = MaxDecodeTableEntries(kDistanceTableBits, kMaxDistanceCodes);
constexpr int kCodeLengthTableSize = 1 << kCodeLengthTableBits;

static_assert((1 << kLiteralLengthTableBits) >= kMaxLiteralLengthCodes && (1 << kDistanceTableBits) >= kMaxDistanceCodes,
              "MaxDecodeTableEntries needs no more symbols than primary slots");
static_assert(kCodeLengthTableBits >= kMaxCodeLengthCodeLength, "code-length codes need no sub-tables");
static_assert(kLiteralLengthTableSize <= 1 << 16 && kDistanceTableSize <= 1 << 16,
              "a sub-table link's index fits bits 16..31 of its entry");
static_assert(kMaxCodeLength + kMaxExtraBits <= static_cast<int>(kEntryConsumeMask),
              "an entry consumes its code and its extra bits in one shift");
static_assert(kMaxCodeLength < 64, "the code's own bits fit bits 8..13 of an entry");

// Fills `entries` from the code lengths lengths[0 .. n) (each 0..15, 0 = no code) of the
// alphabet `kind`, so that a lookup gives what DecodeSymbol gives on the same bits with the
// HuffmanTable that BuildHuffmanTable makes of the same lengths: only the codes that canonical
// decoding can reach are entered (over-subscribed surplus never is), and bit patterns that
// begin no reachable code get the failure entry. Gives back the number of entries it used: the
// primary table and the sub-tables after it, at most MaxDecodeTableEntries(tableBits, n).
std::uint32_t BuildDecodeTable(const std::uint8_t* lengths, int n, DecodeTableKind kind, int tableBits,
                               std::uint32_t* entries);

}  // namespace quillmar
