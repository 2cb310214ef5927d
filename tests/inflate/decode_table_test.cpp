// The fast decoder's lookup tables: how many entries a code set needs, which sizes the
// decoder's tables. The worst code sets come from tests/inflate/decode_table_bound.py.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "inflate/decode_table.h"

namespace quillmar {
namespace {

constexpr std::uint32_t kUnwritten = 0xFEEDFACEu;

struct TableCase {
  const char* name;
  DecodeTableKind kind;
  int tableBits;
  int tableSize;          // the decoder's table
  int symbolCount;        // code lengths given
  int counts[16];         // counts[L]: symbols with a code of L bits, given to the first symbols in order
};

std::vector<std::uint8_t> LengthsOf(const TableCase& c) {
  std::vector<std::uint8_t> lengths;
  for (int length = 1; length <= kMaxCodeLength; ++length) lengths.insert(lengths.end(), c.counts[length], length);
  lengths.resize(c.symbolCount, 0);
  return lengths;
}

// Builds into room well beyond the table; gives back the entries used and checks that nothing
// past them was written.
std::uint32_t Build(const std::vector<std::uint8_t>& lengths, DecodeTableKind kind, int tableBits, int tableSize) {
  std::vector<std::uint32_t> entries(tableSize + 4096, kUnwritten);
  std::uint32_t used = BuildDecodeTable(lengths.data(), static_cast<int>(lengths.size()), kind, tableBits, entries.data());
  for (std::size_t i = used; i < entries.size(); ++i) {
    if (entries[i] != kUnwritten) {
      ADD_FAILURE() << "entry " << i << " written beyond the " << used << " reported";
      break;
    }
  }
  return used;
}

class DecodeTableSize : public testing::TestWithParam<TableCase> {};

// The code sets that need the most entries fill the decoder's tables exactly: the bound is
// reached, so it is neither too small nor larger than needed.
TEST_P(DecodeTableSize, WorstCodeSetFillsTheTableExactly) {
  const TableCase& c = GetParam();
  EXPECT_EQ(static_cast<int>(Build(LengthsOf(c), c.kind, c.tableBits, c.tableSize)), c.tableSize);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeTableSize,
    testing::Values(
        // 2 slots of 12-bit codes, one of 12..14, one of 14..15, 17 full of 15-bit codes, one
        // 15-bit code alone in the last slot: 2,048 + 314 entries.
        TableCase{"LiteralLength", DecodeTableKind::kLiteralLength, kLiteralLengthTableBits, kLiteralLengthTableSize,
                  kMaxLiteralLengthCodes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 9, 275}},
        // Incomplete: 31 of the 32 symbols, the last one alone in a slot with a 128-entry sub-table.
        TableCase{"Distance", DecodeTableKind::kDistance, kDistanceTableBits, kDistanceTableSize, kMaxDistanceCodes,
                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 1, 17, 1, 1, 3}}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// Any code set, complete, incomplete or over-subscribed, stays inside the table: random lengths
// that favour long codes, and the fixed code.
TEST(DecodeTable, EveryCodeSetFitsTheDecodersTables) {
  std::mt19937 random(20261218);
  struct Alphabet {
    DecodeTableKind kind;
    int tableBits;
    int tableSize;
    int maxSymbols;
    int maxLength;
  };
  const Alphabet alphabets[] = {
      {DecodeTableKind::kLiteralLength, kLiteralLengthTableBits, kLiteralLengthTableSize, kMaxLiteralLengthCodes, kMaxCodeLength},
      {DecodeTableKind::kDistance, kDistanceTableBits, kDistanceTableSize, kMaxDistanceCodes, kMaxCodeLength},
      {DecodeTableKind::kCodeLength, kCodeLengthTableBits, kCodeLengthTableSize, kCodeLengthSymbolCount,
       kMaxCodeLengthCodeLength}};
  for (const Alphabet& alphabet : alphabets) {
    std::uint32_t largest = 0;
    for (int round = 0; round < 3000; ++round) {
      int n = 1 + static_cast<int>(random() % alphabet.maxSymbols);
      int shortest = 1 + static_cast<int>(random() % alphabet.maxLength);
      std::vector<std::uint8_t> lengths(n);
      for (std::uint8_t& length : lengths) {
        length = random() % 4 == 0 ? 0 : static_cast<std::uint8_t>(shortest + random() % (alphabet.maxLength - shortest + 1));
      }
      std::uint32_t used = Build(lengths, alphabet.kind, alphabet.tableBits, alphabet.tableSize);
      ASSERT_LE(used, static_cast<std::uint32_t>(alphabet.tableSize)) << "round " << round;
      largest = std::max(largest, used);
    }
    if (alphabet.tableBits < alphabet.maxLength) {
      EXPECT_GT(largest, 1u << alphabet.tableBits) << "no round made a sub-table";
    } else {
      EXPECT_EQ(largest, 1u << alphabet.tableBits) << "code-length codes need no sub-table";
    }
  }
  EXPECT_LE(Build(std::vector<std::uint8_t>(kFixedLengths.literalLength, kFixedLengths.literalLength + kMaxLiteralLengthCodes),
                  DecodeTableKind::kLiteralLength, kLiteralLengthTableBits, kLiteralLengthTableSize),
            static_cast<std::uint32_t>(kLiteralLengthTableSize));
}

}  // namespace
}  // namespace quillmar
