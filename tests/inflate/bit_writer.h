// A small bit writer for hand-made DEFLATE streams: fields go in least significant bit first,
// Huffman codes most significant bit first, as the format packs them.
#pragma once

#include <cstdint>
#include <vector>

namespace quillmar::test {

struct BitWriter {
  std::vector<std::uint8_t> bytes;  // the stream so far; the last byte may be partly filled
  int bitsInLastByte = 8;           // used bits of the last byte; 8 when a new byte is needed

  // An n-bit field, its least significant bit first.
  BitWriter& Bits(std::uint32_t value, int n) {
    for (int k = 0; k < n; ++k) Bit((value >> k) & 1u);
    return *this;
  }
  // A Huffman code of n bits, its most significant bit first.
  BitWriter& Code(std::uint32_t code, int n) {
    for (int k = n - 1; k >= 0; --k) Bit((code >> k) & 1u);
    return *this;
  }
  // Pads the last byte with zero bits.
  BitWriter& Align() {
    bitsInLastByte = 8;
    return *this;
  }
  BitWriter& Byte(std::uint8_t value) {
    Align();
    bytes.push_back(value);
    return *this;
  }
  BitWriter& Bit(std::uint32_t bit) {
    if (bitsInLastByte == 8) {
      bytes.push_back(0);
      bitsInLastByte = 0;
    }
    bytes.back() |= static_cast<std::uint8_t>(bit << bitsInLastByte);
    ++bitsInLastByte;
    return *this;
  }
};

// Canonical codes for a list of code lengths (RFC 1951, 3.2.2); 0 for symbols without a code.
inline std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths) {
  std::uint32_t count[16] = {};
  for (std::uint8_t length : lengths) count[length]++;
  count[0] = 0;
  std::uint32_t next[16] = {};
  std::uint32_t code = 0;
  for (int length = 1; length < 16; ++length) {
    code = (code + count[length - 1]) << 1;
    next[length] = code;
  }
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
  }
  return codes;
}

// The fixed literal/length code of one symbol 0..287.
inline void FixedLiteral(BitWriter& w, int symbol) {
  if (symbol < 144) w.Code(0x30 + symbol, 8);
  else if (symbol < 256) w.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280) w.Code(symbol - 256, 7);
  else w.Code(0xC0 + symbol - 280, 8);
}

// The fixed distance code of one distance symbol 0..31 (5 bits).
inline void FixedDistance(BitWriter& w, int symbol) { w.Code(symbol, 5); }

}  // namespace quillmar::test
