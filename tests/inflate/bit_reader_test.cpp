// The bit input and the canonical code tables, on their own.
#include <gtest/gtest.h>

#include <vector>

#include "inflate/reference/bit_reader.h"
#include "inflate/reference/huffman.h"
#include "tests/inflate/bit_writer.h"

namespace quillmar {
namespace {

TEST(BitReader, FieldsComeLeastSignificantBitFirst) {
  const std::uint8_t bytes[] = {0xB5, 0x01};
  BitReader reader = MakeBitReader(bytes, sizeof bytes);
  EXPECT_EQ(ReadBits(reader, 3), 5);
  EXPECT_EQ(ReadBits(reader, 5), 22);
  EXPECT_EQ(ReadBits(reader, 1), 1);
  EXPECT_EQ(reader.position, 2u);
}

TEST(BitReader, AlignDropsTheRestOfTheByte) {
  const std::uint8_t bytes[] = {0xFF, 0x5A, 0x33};
  BitReader reader = MakeBitReader(bytes, sizeof bytes);
  EXPECT_EQ(ReadBits(reader, 3), 7);
  AlignToByte(reader);
  EXPECT_EQ(ReadBits(reader, 8), 0x5A);
  AlignToByte(reader);  // on a boundary already: nothing is dropped
  EXPECT_EQ(ReadBits(reader, 8), 0x33);
}

TEST(BitReader, EndOfInput) {
  const std::uint8_t bytes[] = {0x80};
  BitReader reader = MakeBitReader(bytes, sizeof bytes);
  EXPECT_EQ(ReadBits(reader, 7), 0);
  EXPECT_EQ(ReadBits(reader, 0), 0);  // a zero-width field needs no byte
  EXPECT_EQ(ReadBit(reader), 1);      // the last bit of the input
  EXPECT_EQ(ReadBits(reader, 0), 0);
  EXPECT_EQ(ReadBit(reader), -1);
  EXPECT_EQ(ReadBit(reader), -1);  // a failed read changes nothing
  EXPECT_EQ(reader.position, 1u);

  BitReader empty = MakeBitReader(bytes, 0);
  EXPECT_EQ(ReadBits(empty, 0), 0);
  EXPECT_EQ(ReadBits(empty, 1), -1);
  EXPECT_EQ(empty.position, 0u);
}

TEST(BitReader, FieldCutByTheEndFails) {
  const std::uint8_t bytes[] = {0xFF};
  BitReader reader = MakeBitReader(bytes, sizeof bytes);
  EXPECT_EQ(ReadBits(reader, 5), 31);
  EXPECT_EQ(ReadBits(reader, 4), -1);
}

// Decodes `code` (n bits, most significant first) followed by `padding` zero bits.
std::int32_t DecodeCode(const HuffmanTable& table, std::uint32_t code, int n, int padding) {
  test::BitWriter w;
  w.Code(code, n).Bits(0, padding);
  BitReader reader = MakeBitReader(w.bytes.data(), w.bytes.size());
  return DecodeSymbol(reader, table);
}

TEST(HuffmanTable, FixedLiteralLengthTable) {
  HuffmanTable literalLength;
  HuffmanTable distance;
  BuildFixedTables(literalLength, distance);
  EXPECT_EQ(literalLength.count[7], 24);
  EXPECT_EQ(literalLength.count[8], 152);
  EXPECT_EQ(literalLength.count[9], 112);
  EXPECT_EQ(literalLength.symbol[0], 256);
  EXPECT_EQ(literalLength.symbol[24], 0);
  EXPECT_EQ(literalLength.symbol[24 + 144], 280);
  EXPECT_EQ(literalLength.symbol[287], 255);
  EXPECT_EQ(DecodeCode(literalLength, 0, 7, 0), 256);
  EXPECT_EQ(DecodeCode(literalLength, 48, 8, 0), 0);
  EXPECT_EQ(DecodeCode(literalLength, 192, 8, 0), 280);
  EXPECT_EQ(DecodeCode(literalLength, 400, 9, 0), 144);
  EXPECT_EQ(DecodeCode(literalLength, 511, 9, 0), 255);
}

TEST(HuffmanTable, FixedDistanceTableHasThirtySymbols) {
  HuffmanTable literalLength;
  HuffmanTable distance;
  BuildFixedTables(literalLength, distance);
  EXPECT_EQ(distance.count[5], 30);
  EXPECT_EQ(distance.symbol[29], 29);
  EXPECT_EQ(distance.symbol[30], 0);
  EXPECT_EQ(DecodeCode(distance, 0, 5, 0), 0);
  EXPECT_EQ(DecodeCode(distance, 29, 5, 0), 29);
  EXPECT_LT(DecodeCode(distance, 30, 5, 10), 0);
  EXPECT_LT(DecodeCode(distance, 31, 5, 10), 0);
}

// The reader position after a decode shows how many bits it took.
TEST(HuffmanTable, IncompleteCodeFailsAfterFifteenBits) {
  const std::uint8_t lengths[] = {1, 0, 0};
  HuffmanTable table;
  BuildHuffmanTable(table, lengths, 3);
  EXPECT_EQ(table.count[1], 1);
  EXPECT_EQ(DecodeCode(table, 0, 1, 0), 0);

  const std::uint8_t ones[] = {0xFF, 0xFF};
  BitReader reader = MakeBitReader(ones, 2);
  EXPECT_LT(DecodeSymbol(reader, table), 0);
  EXPECT_EQ(reader.position, 2u);
  EXPECT_EQ(reader.bitsLeft, 1);  // 15 bits taken, the 16th is still there

  const std::uint8_t lastBitOne[] = {0x80};
  reader = MakeBitReader(lastBitOne, 1);
  EXPECT_EQ(ReadBits(reader, 7), 0);
  EXPECT_LT(DecodeSymbol(reader, table), 0);  // the 1 bit was the last one of the input
}

TEST(HuffmanTable, OverSubscribedCodeMatchesAtTheShorterLength) {
  // Three codes of length 1 and one of length 2: the codes 0 and 1 go to symbols 0 and 1;
  // symbol 2 (a third 1-bit code) and symbol 3 (its prefix is taken) never come out.
  const std::uint8_t lengths[] = {1, 1, 1, 2};
  HuffmanTable table;
  BuildHuffmanTable(table, lengths, 4);
  EXPECT_EQ(table.count[1], 3);
  EXPECT_EQ(table.count[2], 1);
  EXPECT_EQ(DecodeCode(table, 0, 1, 0), 0);
  EXPECT_EQ(DecodeCode(table, 1, 1, 0), 1);

  // Lengths 1, 2, 2, 2: symbol 0 is 0, then 10 and 11; the third 2-bit symbol is surplus.
  const std::uint8_t lengths2[] = {1, 2, 2, 2};
  BuildHuffmanTable(table, lengths2, 4);
  EXPECT_EQ(DecodeCode(table, 0, 1, 0), 0);
  EXPECT_EQ(DecodeCode(table, 2, 2, 0), 1);
  EXPECT_EQ(DecodeCode(table, 3, 2, 0), 2);
}

TEST(HuffmanTable, EmptyCodeAlwaysFails) {
  const std::uint8_t lengths[19] = {};
  HuffmanTable table;
  BuildHuffmanTable(table, lengths, 19);
  EXPECT_LT(DecodeCode(table, 0, 1, 15), 0);
  BuildHuffmanTable(table, lengths, 0);
  EXPECT_LT(DecodeCode(table, 0, 1, 15), 0);
}

TEST(HuffmanTable, RebuildOverwritesTheWholeTable) {
  HuffmanTable table;
  std::vector<std::uint8_t> many(288, 9);
  BuildHuffmanTable(table, many.data(), 288);
  const std::uint8_t two[] = {0, 1, 1};
  BuildHuffmanTable(table, two, 3);
  EXPECT_EQ(table.count[9], 0);
  EXPECT_EQ(table.symbol[0], 1);
  EXPECT_EQ(table.symbol[1], 2);
  for (int i = 2; i < 288; ++i) EXPECT_EQ(table.symbol[i], 0) << i;
}

TEST(HuffmanTable, LongestCodesDecode) {
  // A complete code with lengths 1, 2, ..., 14, 15, 15 (the deepest DEFLATE allows).
  std::vector<std::uint8_t> lengths;
  for (int length = 1; length <= 15; ++length) lengths.push_back(static_cast<std::uint8_t>(length));
  lengths.push_back(15);
  HuffmanTable table;
  BuildHuffmanTable(table, lengths.data(), static_cast<std::int32_t>(lengths.size()));
  std::vector<std::uint32_t> codes = test::CanonicalCodes(lengths);
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    EXPECT_EQ(DecodeCode(table, codes[symbol], lengths[symbol], 0), static_cast<std::int32_t>(symbol));
  }
}

}  // namespace
}  // namespace quillmar
