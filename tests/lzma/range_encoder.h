// A small range encoder for hand-made LZMA streams: the decoder's bits with the decoder's
// probability model, written so that exactly the wanted symbols come out.
#pragma once

#include <cstdint>
#include <vector>

#include "lzma/lzma_constants.h"

namespace quillmar::test {

struct RangeEncoder {
  std::uint64_t low = 0;            // the interval's bottom; bit 32 is a carry into the bytes held back
  std::uint32_t range = 0xFFFFFFFFu;  // the interval's width
  std::uint8_t cache = 0;           // the first byte held back (a carry may still raise it)
  std::uint64_t cacheSize = 1;      // bytes held back: `cache` and the 0xFF bytes after it
  std::vector<std::uint8_t> bytes;  // the bytes written so far

  // Moves the top byte of `low` out: written once no carry can change it any more.
  void ShiftLow() {
    if (low < 0xFF000000u || low >= (std::uint64_t{1} << 32)) {
      std::uint8_t carry = static_cast<std::uint8_t>(low >> 32);
      std::uint8_t held = cache;
      do {
        bytes.push_back(static_cast<std::uint8_t>(held + carry));
        held = 0xFF;
      } while (--cacheSize != 0);
      cache = static_cast<std::uint8_t>(low >> 24);
    }
    ++cacheSize;
    low = (low & 0x00FFFFFFu) << 8;
  }

  void Normalize() {
    while (range < kRangeTop) {
      range <<= 8;
      ShiftLow();
    }
  }

  // One bit with the adaptive probability p, moved as the decoder moves it.
  void Bit(std::uint16_t& p, std::uint32_t bit) {
    std::uint32_t bound = (range >> kProbabilityBits) * p;
    if (bit == 0) {
      range = bound;
      p = static_cast<std::uint16_t>(p + ((kProbabilityOne - p) >> kProbabilityMoveBits));
    } else {
      low += bound;
      range -= bound;
      p = static_cast<std::uint16_t>(p - (p >> kProbabilityMoveBits));
    }
    Normalize();
  }

  // `count` bits of probability one half, the most significant first.
  void DirectBits(std::uint32_t value, int count) {
    for (int k = count - 1; k >= 0; --k) {
      range >>= 1;
      if ((value >> k) & 1) low += range;
      Normalize();
    }
  }

  // A bits-bit value through the bit tree tree[1 ..], the most significant bit first.
  void BitTree(std::uint16_t* tree, int bits, std::uint32_t value) {
    std::uint32_t node = 1;
    for (int k = bits - 1; k >= 0; --k) {
      std::uint32_t bit = (value >> k) & 1;
      Bit(tree[node], bit);
      node = (node << 1) | bit;
    }
  }

  // A bits-bit value through the reverse bit tree tree[1 ..], the least significant bit first.
  void ReverseBitTree(std::uint16_t* tree, int bits, std::uint32_t value) {
    std::uint32_t node = 1;
    for (int k = 0; k < bits; ++k) {
      std::uint32_t bit = (value >> k) & 1;
      Bit(tree[node], bit);
      node = (node << 1) | bit;
    }
  }

  // Writes out what is held back; the decoder's code ends at 0 after these bytes.
  std::vector<std::uint8_t> Finish() {
    for (int k = 0; k < 5; ++k) ShiftLow();
    std::vector<std::uint8_t> out;
    out.swap(bytes);
    *this = RangeEncoder{};
    return out;
  }
};

}  // namespace quillmar::test
