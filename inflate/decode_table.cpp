#include "inflate/decode_table.h"

#include <algorithm>
#include <cstring>


namespace quillmar {
namespace {

// What every entry of one symbol has in common, whatever its code: the flags, the value and the
// extra bits to consume. An entry adds its code's bits (codeBits << 8 | codeBits) to this.
// Symbols that decoding refuses (286 and 287, distances 30 and 31) have none of it.
struct EntryBases {
  std::uint32_t literalLength[kMaxLiteralLengthCodes];
  std::uint32_t distance[kMaxDistanceCodes];
  std::uint32_t codeLength[kCodeLengthSymbolCount];
};

constexpr EntryBases MakeEntryBases() {
  EntryBases bases{};
  for (std::uint32_t s = 0; s < 256; ++s) bases.literalLength[s] = kEntryLiteral | s << 16;
  bases.literalLength[kEndOfBlock] = kEntryEndOfBlock;
  for (int s = kFirstLengthSymbol; s <= kLastLengthSymbol; ++s) {
    bases.literalLength[s] = kEntryValue | static_cast<std::uint32_t>(kLengthBase[s - kFirstLengthSymbol]) << 16 |
                             static_cast<std::uint32_t>(kLengthExtraBits[s - kFirstLengthSymbol]);
  }
  for (int s = 0; s < kDistanceSymbolCount; ++s) {
    bases.distance[s] = kEntryValue | static_cast<std::uint32_t>(kDistanceBase[s]) << 16 |
                        static_cast<std::uint32_t>(kDistanceExtraBits[s]);
  }
  for (std::uint32_t s = 0; s < kCodeLengthSymbolCount; ++s) bases.codeLength[s] = kEntryValue | s << 16;
  return bases;
}

constexpr EntryBases kEntryBases = MakeEntryBases();

struct ReverseTable {
  std::uint8_t byte[256];
};

constexpr ReverseTable MakeReverseTable() {
  ReverseTable table{};
  for (int value = 0; value < 256; ++value) {
    int reversed = 0;
    for (int bit = 0; bit < 8; ++bit) reversed |= ((value >> bit) & 1) << (7 - bit);
    table.byte[value] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}

constexpr ReverseTable kReverse = MakeReverseTable();

// The low `bits` bits of `value` in reverse order (bits 1 to 16): a code's bits in input order.
inline std::uint32_t Reverse(std::uint32_t value, std::uint32_t bits) {
  std::uint32_t reversed = static_cast<std::uint32_t>(kReverse.byte[value & 0xFF]) << 8 | kReverse.byte[(value >> 8) & 0xFF];
  return reversed >> (16 - bits);
}

// A code longer than the primary table, as canonical decoding reaches it.
struct LongCode {
  std::uint32_t code;    // the code's value, first bit most significant
  std::uint32_t length;  // its length in bits
  std::uint32_t base;    // its symbol's entry base
};

// Writes `entry` at every index of a table of 2^tableBits entries whose low `length` bits are
// the code's bits in input order.
void Spread(std::uint32_t* table, std::uint32_t tableBits, std::uint32_t code, std::uint32_t length, std::uint32_t entry) {
  for (std::uint32_t index = Reverse(code, length); index < (1u << tableBits); index += 1u << length) table[index] = entry;
}

}  // namespace

std::uint32_t BuildDecodeTable(const std::uint8_t* lengths, int n, DecodeTableKind kind, int tableBits,
                               std::uint32_t* entries) {
  const std::uint32_t* bases = kind == DecodeTableKind::kLiteralLength ? kEntryBases.literalLength
                               : kind == DecodeTableKind::kDistance    ? kEntryBases.distance
                                                                       : kEntryBases.codeLength;
  // The symbols sorted by code length, then by value: the order in which canonical coding hands
  // out the codes.
  std::uint32_t count[kMaxCodeLength + 1] = {};
  for (int i = 0; i < n; ++i) ++count[lengths[i]];
  std::uint32_t next[kMaxCodeLength + 1];
  next[0] = 0;
  next[1] = 0;
  for (int length = 1; length < kMaxCodeLength; ++length) next[length + 1] = next[length] + count[length];
  std::uint16_t sorted[kMaxLiteralLengthCodes];
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0) sorted[next[lengths[i]]++] = static_cast<std::uint16_t>(i);
  }

  // At length L the codes first .. first + count - 1 match, as far as they are L-bit numbers at
  // all; the rest of that length is surplus that canonical decoding never reaches, and once a
  // length overflows no longer code is reachable either.
  // The primary table grows with the code length: while the codes of length L go in, it has
  // 2^L entries and each code takes exactly one; going to L + 1 copies the first half into the
  // second, which repeats every shorter code (and every failure entry) over the new bit.
  const std::uint32_t bits = static_cast<std::uint32_t>(tableBits);
  std::int64_t first = 0;
  std::uint32_t index = 0;  // place in `sorted` of the first symbol of the current length
  entries[0] = 0;
  std::uint32_t size = 1;
  for (std::uint32_t length = 1; length <= bits; ++length) {
    std::memcpy(entries + size, entries, size * sizeof(std::uint32_t));
    size *= 2;
    std::int64_t reachable = std::min<std::int64_t>(count[length], (std::int64_t{1} << length) - first);
    const std::uint32_t codeBits = length << 8 | length;
    for (std::int64_t k = 0; k < reachable; ++k) {
      entries[Reverse(static_cast<std::uint32_t>(first + k), length)] = bases[sorted[index + k]] + codeBits;
    }
    index += count[length];
    first = (first + count[length]) * 2;
  }

  // The longer codes; those with the same first `bits` bits are consecutive, and the last of
  // them is the longest and sets the size of their sub-table.
  LongCode codes[kMaxLiteralLengthCodes];
  int longCount = 0;
  for (std::uint32_t length = bits + 1; length <= kMaxCodeLength; ++length) {
    std::int64_t reachable = std::min<std::int64_t>(count[length], (std::int64_t{1} << length) - first);
    for (std::int64_t k = 0; k < reachable; ++k) {
      codes[longCount++] = {static_cast<std::uint32_t>(first + k), length, bases[sorted[index + k]]};
    }
    index += count[length];
    first = (first + count[length]) * 2;
  }
  std::uint32_t nextSub = 1u << bits;  // where the next sub-table goes
  int i = 0;
  while (i < longCount) {
    std::uint32_t prefix = codes[i].code >> (codes[i].length - bits);
    int last = i;
    while (last + 1 < longCount && codes[last + 1].code >> (codes[last + 1].length - bits) == prefix) ++last;
    std::uint32_t subBits = codes[last].length - bits;
    std::uint32_t* sub = entries + nextSub;
    for (std::uint32_t k = 0; k < (1u << subBits); ++k) sub[k] = 0;
    entries[Reverse(prefix, bits)] = kEntrySubTable | nextSub << 16 | subBits << 8 | bits;
    for (; i <= last; ++i) {
      std::uint32_t restLength = codes[i].length - bits;
      std::uint32_t rest = codes[i].code & ((1u << restLength) - 1);
      Spread(sub, subBits, rest, restLength, codes[i].base + (restLength << 8 | restLength));
    }
    nextSub += 1u << subBits;
  }
  return nextSub;
}

}  // namespace quillmar
