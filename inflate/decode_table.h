// Lookup tables for the fast decoder: the canonical code of a HuffmanTable spread out so that
// the next few input bits index an entry directly, with sub-tables for the longer codes.
#pragma once

#include <cstdint>

#include "inflate/huffman.h"  // kMaxSymbols, kMaxCodeLength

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
constexpr int kCodeLengthTableBits = 7;  // code-length codes are at most 7 bits long

// Every sub-table belongs to at least one symbol, and none is larger than the longest code
// allows, which bounds the entries of any code set, incomplete and over-subscribed ones too.
constexpr int kLiteralLengthTableSize = (1 << kLiteralLengthTableBits) + kMaxSymbols * (1 << (kMaxCodeLength - kLiteralLengthTableBits));
constexpr int kDistanceTableSize = (1 << kDistanceTableBits) + 32 * (1 << (kMaxCodeLength - kDistanceTableBits));
constexpr int kCodeLengthTableSize = 1 << kCodeLengthTableBits;

// Fills `entries` from the code lengths lengths[0 .. n) (each 0..15, 0 = no code) of the
// alphabet `kind`, so that a lookup gives what DecodeSymbol gives on the same bits with the
// HuffmanTable that BuildHuffmanTable makes of the same lengths: only the codes that canonical
// decoding can reach are entered (over-subscribed surplus never is), and bit patterns that
// begin no reachable code get the failure entry.
void BuildDecodeTable(const std::uint8_t* lengths, int n, DecodeTableKind kind, int tableBits, std::uint32_t* entries);

}  // namespace quillmar
