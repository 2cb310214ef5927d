// The Adler-32 of every implementation against a plain byte-at-a-time reference and, on the
// host, against zlib's adler32: many lengths, every alignment of a vector, the lengths around
// the points where the sums are reduced, long runs of 0xFF (the largest sums), and starting
// values at the top of the range.
#include "inflate/adler32.h"

#include <gtest/gtest.h>

#include <vector>

#if defined(QUILLMAR_TEST_WITH_ZLIB)
#include <zlib.h>
#endif

namespace quillmar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The remainder is taken after every byte, so neither sum passes 131070 and 32 bits cannot
// overflow. From a start of 1, the single byte 0x61 gives s1 = 98 and s2 = 98, so 0x00620062.
std::uint32_t ReferenceAdler32(std::uint32_t adler, const std::uint8_t* data, std::uint64_t length) {
  std::uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  for (std::uint64_t i = 0; i < length; ++i) {
    s1 = (s1 + data[i]) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  return s2 << 16 | s1;
}

Bytes Pseudorandom(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  std::uint32_t state = seed * 2654435761u + 7;
  for (std::uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat quickly: with an odd
    // multiplier and an odd increment the lowest bit just alternates.
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

struct Implementation {
  const char* name;
  std::uint32_t (*function)(std::uint32_t, const std::uint8_t*, std::uint64_t);
};

std::vector<Implementation> Implementations() {
  std::vector<Implementation> list = {{"Adler32", Adler32}, {"Adler32Baseline", Adler32Baseline}};
  // Listed only where the processor has AVX2, since running those instructions elsewhere would
  // fault. On such a machine the tests pass without covering this variant.
  if (Adler32HasAvx2()) list.push_back({"Adler32Avx2", Adler32Avx2});
  return list;
}

// Every implementation gives the reference's value for data[0 .. length) from `start`.
void ExpectAllAgree(std::uint32_t start, const std::uint8_t* data, std::uint64_t length) {
  // A failed ASSERT leaves only this helper, so the loops of the calling test go on with their
  // next length.
  const std::uint32_t expected = ReferenceAdler32(start, data, length);
#if defined(QUILLMAR_TEST_WITH_ZLIB)
  ASSERT_EQ(adler32_z(start, data, length), expected) << "zlib disagrees with the reference, length " << length;
#endif
  for (const Implementation& implementation : Implementations()) {
    ASSERT_EQ(implementation.function(start, data, length), expected)
        << implementation.name << ", length " << length << ", start " << std::hex << start;
  }
}

TEST(Adler32, EmptyInputKeepsTheStartValue) {
  for (const Implementation& implementation : Implementations()) {
    // With length 0 the null pointer must not be read, and the start value must come back
    // unchanged rather than reset to 1.
    EXPECT_EQ(implementation.function(kAdler32Start, nullptr, 0), 1u) << implementation.name;
    EXPECT_EQ(implementation.function(0xABCD1234u, nullptr, 0), 0xABCD1234u) << implementation.name;
  }
}

TEST(Adler32, KnownValue) {
  const char text[] = "Wikipedia";
  for (const Implementation& implementation : Implementations()) {
    // The length 9 leaves out the terminating zero. The nine bytes sum to 919, so the low half is
    // 1 + 919 = 920 = 0x0398.
    EXPECT_EQ(implementation.function(kAdler32Start, reinterpret_cast<const std::uint8_t*>(text), 9), 0x11E60398u)
        << implementation.name;
  }
}

TEST(Adler32, EveryShortLengthAtEveryAlignment) {
  const Bytes data = Pseudorandom(4096, 1);
  // 64 consecutive offsets meet every position within a 64-byte block, wherever the vector's
  // storage begins.
  for (std::size_t offset = 0; offset < 64; ++offset) {
    for (std::size_t length = 0; length <= 600; ++length) {
      ExpectAllAgree(kAdler32Start, data.data() + offset, length);
    }
  }
}

TEST(Adler32, LengthsAroundTheReductionPoints) {
  // The extra 512 bytes hold the longest length, 70 past the last centre, read from one byte
  // further on.
  const Bytes random = Pseudorandom(3 * 32768 + 512, 2);
  const Bytes saturated(random.size(), 0xFF);
  for (const Bytes* data : {&random, &saturated}) {
    // 5552 is the longest run of 0xFF bytes that unsigned 32-bit sums can take from reduced
    // starting values before a remainder is needed.
    for (std::uint64_t centre : {5552ull, 2 * 5552ull, 32768ull, 2 * 32768ull, 3 * 32768ull}) {
      for (std::uint64_t length = centre - 70; length <= centre + 70; ++length) {
        ExpectAllAgree(kAdler32Start, data->data(), length);
        ExpectAllAgree(kAdler32Start, data->data() + 1, length);
      }
    }
  }
}

TEST(Adler32, StartValuesAtTheTopOfTheRange) {
  const Bytes saturated(200000, 0xFF);
  const Bytes random = Pseudorandom(200000, 3);
  // 0xFFF0 is 65520, the largest reduced half, tried in both halves together and in each alone.
  for (std::uint32_t start : {0xFFF0FFF0u, 0xFFF00000u, 0x0000FFF0u, 0u, 0x12345678u % 0xFFF1FFF1u}) {
    for (std::uint64_t length : {1ull, 31ull, 32ull, 63ull, 64ull, 65ull, 5551ull, 5552ull, 5553ull, 32767ull,
                                 32768ull, 32769ull, 200000ull}) {
      ExpectAllAgree(start, saturated.data(), length);
      // Starting 3 bytes in, the longest length is cut to 199997 to stay inside the buffer.
      ExpectAllAgree(start, random.data() + 3, length - (length > 3 ? 3 : 0));
    }
  }
}

TEST(Adler32, LongRunOfSaturatedBytes) {
  // The bytes alone add up to 6417288435, more than 32 bits hold, so a missed reduction shows.
  const Bytes saturated(24 * 1024 * 1024 + 13, 0xFF);
  ExpectAllAgree(kAdler32Start, saturated.data(), saturated.size());
  ExpectAllAgree(0xFFF0FFF0u, saturated.data() + 5, saturated.size() - 5);
}

TEST(Adler32, LargeMixedBuffer) {
  Bytes data = Pseudorandom(9 * 1024 * 1024 + 777, 4);
  for (std::size_t i = 0; i < data.size(); i += 100000) {
    // The second bound matters in the last stretch, which starts at 9400000 and would otherwise
    // run past the end at 9437961.
    for (std::size_t k = i; k < i + 40000 && k < data.size(); ++k) data[k] = 0xFF;  // saturated stretches
  }
  ExpectAllAgree(kAdler32Start, data.data(), data.size());
}

// A checksum continued over pieces equals the checksum of the whole, wherever the cuts fall.
TEST(Adler32, PiecesContinueTheChecksum) {
  const Bytes data = Pseudorandom(300000, 5);
  const std::uint32_t whole = ReferenceAdler32(kAdler32Start, data.data(), data.size());
  for (const Implementation& implementation : Implementations()) {
    for (std::size_t piece : {1u, 7u, 64u, 1000u, 5552u, 32769u}) {
      std::uint32_t adler = kAdler32Start;
      for (std::size_t at = 0; at < data.size(); at += piece) {
        // The last piece is usually shorter: pieces of 7 leave 1 byte of the 300000.
        const std::size_t n = data.size() - at < piece ? data.size() - at : piece;
        adler = implementation.function(adler, data.data() + at, n);
      }
      EXPECT_EQ(adler, whole) << implementation.name << ", pieces of " << piece;
    }
  }
}

// Pieces checksummed apart and combined give the checksum of the whole: empty pieces, pieces
// longer than the modulus, and saturated bytes, whose sums come closest to it.
TEST(Adler32, CombinedPiecesGiveTheWholeChecksum) {
  Bytes data = Pseudorandom(400000, 9);
  for (std::size_t k = 200000; k < 300000; ++k) data[k] = 0xFF;
  const std::uint32_t whole = ReferenceAdler32(kAdler32Start, data.data(), data.size());
  // Modulo 65521 these lengths leave 0, 1, 0, 1 and 30, so a piece can be long and still count as
  // empty.
  for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{65521}, std::size_t{65522}, std::size_t{131072}}) {
    std::uint32_t adler = kAdler32Start;
    std::size_t at = 0;
    while (at < data.size()) {
      const std::size_t n = piece == 0 ? 0 : (data.size() - at < piece ? data.size() - at : piece);
      // Every piece starts afresh from kAdler32Start. The combination needs the second piece's
      // length because the first piece's s1 enters s2 once for each of those bytes.
      adler = Adler32Combine(adler, Adler32(kAdler32Start, data.data() + at, n), n);
      // An empty piece never advances `at`, so the rest is combined as one piece and the loop is
      // left.
      if (n == 0) {
        adler = Adler32Combine(adler, Adler32(kAdler32Start, data.data() + at, data.size() - at), data.size() - at);
        break;
      }
      at += n;
    }
    EXPECT_EQ(adler, whole) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace quillmar
