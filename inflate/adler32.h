// The Adler-32 checksum of RFC 1950, the trailer of a zlib stream, over a buffer in memory.
#pragma once

#include <cstdint>

namespace quillmar {

constexpr std::uint32_t kAdler32Start = 1;  // the checksum of no bytes

// The checksum `adler` (kAdler32Start at the start) continued over data[0 .. length). Vectorised;
// on x86-64 the AVX2 code is chosen at run time where the processor has it.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length);

// The checksum of A followed by B from the checksums of A and of B alone (each begun at
// kAdler32Start) and B's length: what pieces checksummed apart, on several threads, add up to.
std::uint32_t Adler32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

// The two implementations behind Adler32, for the tests and the benchmark: the baseline one
// (SSE2 on x86-64, plain code elsewhere) runs anywhere; the AVX2 one only where
// Adler32HasAvx2() is true.
std::uint32_t Adler32Baseline(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length);
std::uint32_t Adler32Avx2(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length);
bool Adler32HasAvx2();

}  // namespace quillmar
