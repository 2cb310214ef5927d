#include "inflate/decode_table.h"

#include <cstring>

#include "inflate/deflate_constants.h"

namespace quillmar {
namespace {

// A code as canonical decoding reaches it.
struct ReachableCode {
  std::uint32_t code;    // the code's value, first bit most significant
  std::uint32_t length;  // its length in bits
  std::int32_t symbol;
};

// The low `bits` bits of `value` in reverse order (bits at most 16).
std::uint32_t Reverse(std::uint32_t value, std::uint32_t bits) {
  value = ((value & 0x5555u) << 1) | ((value >> 1) & 0x5555u);
  value = ((value & 0x3333u) << 2) | ((value >> 2) & 0x3333u);
  value = ((value & 0x0F0Fu) << 4) | ((value >> 4) & 0x0F0Fu);
  value = ((value & 0x00FFu) << 8) | ((value >> 8) & 0x00FFu);
  return value >> (16 - bits);
}

// The entry of `symbol` with a code of `codeBits` bits in the table at hand.
std::uint32_t SymbolEntry(DecodeTableKind kind, std::int32_t symbol, std::uint32_t codeBits) {
  std::uint32_t s = static_cast<std::uint32_t>(symbol);
  std::uint32_t code = codeBits << 8 | codeBits;
  switch (kind) {
    case DecodeTableKind::kLiteralLength:
      if (symbol < 256) return kEntryLiteral | s << 16 | code;
      if (symbol == kEndOfBlock) return kEntryEndOfBlock | code;
      if (symbol > kLastLengthSymbol) return code;  // 286 and 287: decoding them fails
      return kEntryValue | static_cast<std::uint32_t>(kLengthBase[symbol - kFirstLengthSymbol]) << 16 |
             (code + static_cast<std::uint32_t>(kLengthExtraBits[symbol - kFirstLengthSymbol]));
    case DecodeTableKind::kDistance:
      if (symbol >= kDistanceSymbolCount) return code;  // 30 and 31: decoding them fails
      return kEntryValue | static_cast<std::uint32_t>(kDistanceBase[symbol]) << 16 |
             (code + static_cast<std::uint32_t>(kDistanceExtraBits[symbol]));
    case DecodeTableKind::kCodeLength:
      return kEntryValue | s << 16 | code;
  }
  return 0;
}

// Writes `entry` at every index of a table of 2^tableBits entries whose low `length` bits are
// the code's bits in input order.
void Spread(std::uint32_t* table, std::uint32_t tableBits, std::uint32_t code, std::uint32_t length, std::uint32_t entry) {
  for (std::uint32_t index = Reverse(code, length); index < (1u << tableBits); index += 1u << length) table[index] = entry;
}

}  // namespace

void BuildDecodeTable(const HuffmanTable& code, DecodeTableKind kind, int tableBits, std::uint32_t* entries) {
  // The reachable codes in canonical order: at length L the codes first .. first + count - 1
  // match, as far as they are L-bit numbers at all; the rest of that length is surplus.
  ReachableCode codes[kMaxSymbols];
  int reachable = 0;
  std::int64_t first = 0;
  std::int32_t index = 0;
  for (std::uint32_t length = 1; length <= kMaxCodeLength; ++length) {
    std::int32_t count = code.count[length];
    std::int64_t room = (std::int64_t{1} << length) - first;
    for (std::int32_t k = 0; k < count && k < room; ++k) {
      codes[reachable++] = {static_cast<std::uint32_t>(first + k), length, code.symbol[index + k]};
    }
    index += count;
    first = (first + count) * 2;
  }

  // The primary table grows with the code length: while the codes of length L go in, it has
  // 2^L entries and each code takes exactly one; going to L + 1 copies the first half into the
  // second, which repeats every shorter code (and every failure entry) over the new bit.
  const std::uint32_t bits = static_cast<std::uint32_t>(tableBits);
  entries[0] = 0;
  std::uint32_t size = 1;
  int i = 0;
  for (std::uint32_t length = 1; length <= bits; ++length) {
    std::memcpy(entries + size, entries, size * sizeof(std::uint32_t));
    size *= 2;
    for (; i < reachable && codes[i].length == length; ++i) {
      entries[Reverse(codes[i].code, length)] = SymbolEntry(kind, codes[i].symbol, length);
    }
  }
  std::uint32_t next = 1u << bits;  // where the next sub-table goes
  // Longer codes with the same first `bits` bits are consecutive; the last of them is the
  // longest and sets the size of their sub-table.
  while (i < reachable) {
    std::uint32_t prefix = codes[i].code >> (codes[i].length - bits);
    int last = i;
    while (last + 1 < reachable && codes[last + 1].code >> (codes[last + 1].length - bits) == prefix) ++last;
    std::uint32_t subBits = codes[last].length - bits;
    std::uint32_t* sub = entries + next;
    for (std::uint32_t k = 0; k < (1u << subBits); ++k) sub[k] = 0;
    entries[Reverse(prefix, bits)] = kEntrySubTable | next << 16 | subBits << 8 | bits;
    for (; i <= last; ++i) {
      std::uint32_t restLength = codes[i].length - bits;
      std::uint32_t rest = codes[i].code & ((1u << restLength) - 1);
      Spread(sub, subBits, rest, restLength, SymbolEntry(kind, codes[i].symbol, restLength));
    }
    next += 1u << subBits;
  }
}

}  // namespace quillmar
