// The bit input of the decoder: bits of a read-only byte buffer, least significant bit first.
#pragma once

#include <cstdint>

namespace quillmar {

// Reads the bits of input[0 .. inputLength) in DEFLATE order: the bits of each byte from bit 0
// up. Holds at most one fetched byte; a byte is fetched only when a bit is needed.
struct BitReader {
  const std::uint8_t* input;  // first byte of the compressed data
  std::uint64_t inputLength;  // number of bytes that may be read
  std::uint64_t position;     // index of the next byte not yet fetched
  std::uint32_t bitBuffer;    // unconsumed bits of the last fetched byte; the next bit is bit 0
  std::int32_t bitsLeft;      // how many bits remain in bitBuffer, 0..8
};

// A reader at the first bit of input[0 .. inputLength).
BitReader MakeBitReader(const std::uint8_t* input, std::uint64_t inputLength);

// The next bit (0 or 1), or -1 when a byte is needed and none is left; nothing changes then.
std::int32_t ReadBit(BitReader& reader);

// An n-bit field (n = 0..13 in use), first bit read as its least significant bit; -1 when the
// input runs out (the bits already taken are lost). n = 0 gives 0 and fetches nothing.
std::int32_t ReadBits(BitReader& reader, std::int32_t n);

// Drops the rest of the current byte; the next read fetches input[position].
void AlignToByte(BitReader& reader);

}  // namespace quillmar
