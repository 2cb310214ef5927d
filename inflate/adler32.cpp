#include "inflate/adler32.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Adler-32 (RFC 1950, section 8.2): s1 = 1 + the sum of the bytes, s2 = the sum of the s1 values
// after each byte, both modulo 65521; the checksum is s2 * 65536 + s1.
//
// Over a run of n bytes b[0 .. n) that starts with s1 and s2,
//   s1' = s1 + sum b[p]
//   s2' = s2 + n * s1 + sum (n - p) * b[p]
// so a run can be summed without reducing until the sums near 32 bits. The vector code cuts the
// run into units of K vectors of V bytes: with U units the weight n - p of byte j of vector k of
// unit u is KV * (U - 1 - u) + V * (K - 1 - k) + (V - j). The first term comes from the sum of
// the unit sums that came before each unit (an accumulator added to itself once per unit), the
// second from each vector's sum times the vectors after it in its unit, the third is a
// multiply-add of each vector with the weights V .. 1. The lanes hold 32 bits; kVectorRun keeps
// every lane and every total below 2^32.

namespace quillmar {
namespace {

constexpr std::uint32_t kModulus = 65521;     // the largest prime below 2^16
constexpr std::uint64_t kScalarRun = 5552;    // most bytes before s2 could pass 2^32 (zlib's NMAX)
constexpr std::uint64_t kVectorRun = 32768;   // bytes per reduction in the vector code (see above)

std::uint32_t Adler32Scalar(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length) {
  std::uint32_t s1 = adler & 0xFFFF;
  std::uint32_t s2 = adler >> 16;
  while (length > 0) {
    std::uint64_t run = length < kScalarRun ? length : kScalarRun;
    length -= run;
    for (; run >= 4; run -= 4, data += 4) {
      s1 += data[0];
      s2 += s1;
      s1 += data[1];
      s2 += s1;
      s1 += data[2];
      s2 += s1;
      s1 += data[3];
      s2 += s1;
    }
    for (; run > 0; --run) {
      s1 += *data++;
      s2 += s1;
    }
    s1 %= kModulus;
    s2 %= kModulus;
  }
  return s2 << 16 | s1;
}

// Folds one vector run of n bytes into s1 and s2, given the horizontal sums of the run's
// accumulators: bytes (all its bytes), before (the unit sums that came before each unit),
// earlier (each vector's sum times the number of vectors after it in its unit) and weighted
// (the multiply-adds), for units of `unit` bytes made of vectors of `width` bytes.
void FoldRun(std::uint32_t* s1, std::uint32_t* s2, std::uint64_t n, std::uint32_t unit, std::uint32_t width,
             std::uint32_t bytes, std::uint32_t before, std::uint32_t earlier, std::uint32_t weighted) {
  std::uint64_t t2 = *s2 + n * *s1 + static_cast<std::uint64_t>(unit) * before +
                     static_cast<std::uint64_t>(width) * earlier + weighted;
  *s1 = static_cast<std::uint32_t>((*s1 + static_cast<std::uint64_t>(bytes)) % kModulus);
  *s2 = static_cast<std::uint32_t>(t2 % kModulus);
}

#if defined(__x86_64__)

inline std::uint32_t Sum32x4(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}

// SSE2, the x86-64 baseline: units of two 16-byte vectors.
std::uint32_t Adler32Sse2(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length) {
  constexpr std::uint64_t kUnit = 32;
  std::uint32_t s1 = adler & 0xFFFF;
  std::uint32_t s2 = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (length >= kUnit) {
    std::uint64_t run = (length < kVectorRun ? length : kVectorRun) & ~(kUnit - 1);
    length -= run;
    const std::uint8_t* const end = data + run;
    __m128i bytes = zero, before = zero, first = zero, weighted = zero;
    for (; data != end; data += kUnit) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
      before = _mm_add_epi32(before, bytes);
      const __m128i sumA = _mm_sad_epu8(a, zero);
      bytes = _mm_add_epi32(bytes, _mm_add_epi32(sumA, _mm_sad_epu8(b, zero)));
      first = _mm_add_epi32(first, sumA);
      // Byte j of each vector weighs 16 - j; the two vectors' bytes are added first (at most 510).
      const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
      weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_madd_epi16(low, weightsLow), _mm_madd_epi16(high, weightsHigh)));
    }
    FoldRun(&s1, &s2, run, kUnit, 16, Sum32x4(bytes), Sum32x4(before), Sum32x4(first), Sum32x4(weighted));
  }
  return Adler32Scalar(s2 << 16 | s1, data, length);
}

__attribute__((target("avx2"))) inline std::uint32_t Sum32x8(__m256i v) {
  return Sum32x4(_mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

// AVX2: one 32-byte vector at a time, with no vector multiply at all. Vector multiplies are
// instructions for which some processors lower their clock for a while, and the check runs
// between the decoder's blocks, where a slower clock would slow the decoder too. The weights
// 32 .. 1 of a vector's bytes are applied to lane sums instead: the bytes at even and at odd
// positions are summed apart in 16-bit lanes over up to kLaneRun vectors (at most
// 128 * 255 = 32,640), widened into 32-bit lanes, and multiplied by their weights once per run,
// in plain code. A run of kAvx2Run bytes keeps every lane and total below 2^32: the "before"
// total is at most 8160 * (512 * 511 / 2).
__attribute__((target("avx2"))) inline __m256i WidenLow(__m256i v) {
  return _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v));
}

__attribute__((target("avx2"))) inline __m256i WidenHigh(__m256i v) {
  return _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1));
}

__attribute__((target("avx2"))) std::uint32_t Adler32Avx2Code(std::uint32_t adler, const std::uint8_t* data,
                                                              std::uint64_t length) {
  constexpr std::uint64_t kVector = 32;
  constexpr std::uint64_t kLaneRun = 128;
  constexpr std::uint64_t kAvx2Run = 16384;
  std::uint32_t s1 = adler & 0xFFFF;
  std::uint32_t s2 = adler >> 16;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i evenBytes = _mm256_set1_epi16(0x00FF);
  while (length >= kVector) {
    std::uint64_t run = (length < kAvx2Run ? length : kAvx2Run) & ~(kVector - 1);
    length -= run;
    const std::uint8_t* const end = data + run;
    // Lane i of `even` sums byte 2i of each vector, of `odd` byte 2i + 1 (i = 0 .. 15); the
    // 32-bit sums hold lanes 0 .. 7 (low) and 8 .. 15 (high).
    __m256i bytes = zero, before = zero, evenLow = zero, evenHigh = zero, oddLow = zero, oddHigh = zero;
    while (data != end) {
      const std::uint64_t left = static_cast<std::uint64_t>(end - data);
      const std::uint8_t* const laneEnd = data + (left < kLaneRun * kVector ? left : kLaneRun * kVector);
      __m256i even = zero, odd = zero;
      for (; data != laneEnd; data += kVector) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
        before = _mm256_add_epi32(before, bytes);
        bytes = _mm256_add_epi32(bytes, _mm256_sad_epu8(v, zero));
        even = _mm256_add_epi16(even, _mm256_and_si256(v, evenBytes));
        odd = _mm256_add_epi16(odd, _mm256_srli_epi16(v, 8));
      }
      evenLow = _mm256_add_epi32(evenLow, WidenLow(even));
      evenHigh = _mm256_add_epi32(evenHigh, WidenHigh(even));
      oddLow = _mm256_add_epi32(oddLow, WidenLow(odd));
      oddHigh = _mm256_add_epi32(oddHigh, WidenHigh(odd));
    }
    alignas(32) std::uint32_t lanes[4][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), evenLow);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), evenHigh);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[2]), oddLow);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[3]), oddHigh);
    std::uint64_t weighted = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
      // Byte 2i of a vector weighs 32 - 2i, byte 2i + 1 weighs 31 - 2i.
      weighted += static_cast<std::uint64_t>(lanes[i / 8][i % 8]) * (32 - 2 * i) +
                  static_cast<std::uint64_t>(lanes[2 + i / 8][i % 8]) * (31 - 2 * i);
    }
    FoldRun(&s1, &s2, run, kVector, 0, Sum32x8(bytes), Sum32x8(before), 0, static_cast<std::uint32_t>(weighted));
  }
  return Adler32Sse2(s2 << 16 | s1, data, length);
}

#endif

}  // namespace

#if defined(__x86_64__)

std::uint32_t Adler32Baseline(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length) {
  return Adler32Sse2(adler, data, length);
}

std::uint32_t Adler32Avx2(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length) {
  return Adler32Avx2Code(adler, data, length);
}

bool Adler32HasAvx2() { return __builtin_cpu_supports("avx2"); }

#else

std::uint32_t Adler32Baseline(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length) {
  return Adler32Scalar(adler, data, length);
}

std::uint32_t Adler32Avx2(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length) {
  return Adler32Scalar(adler, data, length);
}

bool Adler32HasAvx2() { return false; }

#endif

// QUILLMAR_INFLATE_BASELINE_ONLY (a test build) keeps to the baseline code on any processor.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length) {
#if !defined(QUILLMAR_INFLATE_BASELINE_ONLY)
  if (Adler32HasAvx2()) return Adler32Avx2(adler, data, length);
#endif
  return Adler32Baseline(adler, data, length);
}

// Over A then B (n bytes), s1 = s1(A) + s1(B) - 1, as both begin at 1; and s2 = s2(A) + s2(B) +
// n * (s1(A) - 1), as every one of B's n running sums also carries A's bytes.
std::uint32_t Adler32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
  const std::uint64_t firstSum = first & 0xFFFF, firstSums = first >> 16;
  const std::uint64_t secondSum = second & 0xFFFF, secondSums = second >> 16;
  const std::uint64_t length = secondLength % kModulus;
  const std::uint64_t sum = (firstSum + secondSum + kModulus - 1) % kModulus;
  const std::uint64_t sums = (firstSums + secondSums + length * ((firstSum + kModulus - 1) % kModulus)) % kModulus;
  return static_cast<std::uint32_t>(sums << 16 | sum);
}

}  // namespace quillmar
