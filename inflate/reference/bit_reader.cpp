/*
 * Serves bits from a one-byte buffer that only ReadBit refills, so ReadBits inherits its
 * end-of-input check.
 */
#include "inflate/reference/bit_reader.h"

namespace quillmar {

BitReader MakeBitReader(const std::uint8_t* input, std::uint64_t inputLength) {
  return BitReader{input, inputLength, 0, 0, 0};
}

std::int32_t ReadBit(BitReader& reader) {
  if (reader.bitsLeft == 0) {
    if (reader.position >= reader.inputLength) return -1;
    reader.bitBuffer = reader.input[reader.position];
    reader.position += 1;
    reader.bitsLeft = 8;
  }
  std::int32_t bit = static_cast<std::int32_t>(reader.bitBuffer & 1u);
  reader.bitBuffer >>= 1;
  reader.bitsLeft -= 1;
  return bit;
}

std::int32_t ReadBits(BitReader& reader, std::int32_t n) {
  std::int32_t value = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t bit = ReadBit(reader);
    if (bit < 0) return -1;
    // The first bit read lands lowest: reading 1, 1, 0 gives 1 + 2 = 3.
    value |= bit << k;
  }
  return value;
}

void AlignToByte(BitReader& reader) {
  // The stale bitBuffer needs no clearing: with bitsLeft at 0, ReadBit overwrites it before using
  // it.
  reader.bitsLeft = 0;
}

}  // namespace quillmar
