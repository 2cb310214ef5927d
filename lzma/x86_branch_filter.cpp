#include "lzma/x86_branch_filter.h"

#if defined(__x86_64__) && !defined(QUILLMAR_LZMA_PORTABLE)
#include <emmintrin.h>
#endif

// Format notes (the BCJ x86 filter). The filter walks the data once, looking at every E8 or E9
// byte that has 4 more bytes after it. Such an opcode's displacement is converted when its most
// significant byte is 0x00 or 0xFF (a near target) and the opcodes seen in the 5 bytes before
// it allow it: `previous` keeps, one bit per byte of those 5, where E8/E9 bytes lay that were
// not converted, and bit 4 on top whether such a byte's own displacement looked near. The
// conversion adds (encoding) or subtracts (decoding) the position after the instruction, and
// where `previous` says an earlier opcode's bytes overlap, it repeats so that the result
// cannot be mistaken for one. Positions count in 32 bits from the start of the run.

namespace quillmar {
namespace {

// Whether a displacement's most significant byte makes it a near target.
inline bool IsNearByte(std::uint8_t b) { return b == 0x00 || b == 0xFF; }

// For the 3 bits of `previous` above its lowest: whether a conversion is allowed, and which
// byte of the result to test again when it is.
constexpr bool kMaskAllowed[8] = {true, true, true, false, true, false, false, false};
constexpr std::uint32_t kMaskByte[8] = {0, 1, 2, 2, 3, 3, 3, 3};

// The offset of the first E8 or E9 byte in data[at .. end), or `at` itself when it is `end` or
// beyond (the last conversion may step past it), or `end` when there is none. Only
// those bytes matter to the filter, and in code they are about one byte in a hundred, so on
// x86-64 16 bytes are tested at once (E8 and E9 differ only in the lowest bit); the portable
// build (a test build) tests byte by byte.
inline std::uint64_t NextBranchOpcode(const std::uint8_t* data, std::uint64_t at, std::uint64_t end) {
#if defined(__x86_64__) && !defined(QUILLMAR_LZMA_PORTABLE)
  const __m128i lowest = _mm_set1_epi8(1);
  const __m128i opcode = _mm_set1_epi8(static_cast<char>(0xE9));
  for (; at + 16 <= end; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, lowest), opcode));
    if (found != 0) return at + static_cast<std::uint64_t>(__builtin_ctz(static_cast<unsigned>(found)));
  }
#endif
  while (at < end && (data[at] | 1) != 0xE9) ++at;
  return at;
}

}  // namespace

void X86BranchDecode(std::uint8_t* data, std::uint64_t size) {
  if (size < 5) return;
  std::uint32_t previous = 0;                          // the opcodes of the last 5 bytes, as above
  std::uint32_t previousPosition = static_cast<std::uint32_t>(-5);  // where the last E8/E9 was seen
  const std::uint64_t limit = size - 5;
  std::uint64_t at = 0;
  while (true) {
    at = NextBranchOpcode(data, at, limit + 1);
    if (at > limit) break;
    const std::uint32_t position = static_cast<std::uint32_t>(at);
    const std::uint32_t distance = position - previousPosition;
    previousPosition = position;
    if (distance > 5) {
      previous = 0;
    } else {
      for (std::uint32_t i = 0; i < distance; ++i) previous = (previous & 0x77) << 1;
    }
    const std::uint8_t b = data[at + 4];
    if (IsNearByte(b) && kMaskAllowed[(previous >> 1) & 0x7] && (previous >> 1) < 0x10) {
      std::uint32_t source = static_cast<std::uint32_t>(b) << 24 | static_cast<std::uint32_t>(data[at + 3]) << 16 |
                             static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 1];
      std::uint32_t target;
      for (;;) {
        target = source - (position + 5);
        if (previous == 0) break;
        const std::uint32_t index = kMaskByte[previous >> 1];
        if (!IsNearByte(static_cast<std::uint8_t>(target >> (24 - index * 8)))) break;
        source = target ^ ((1u << (32 - index * 8)) - 1);
      }
      data[at + 4] = static_cast<std::uint8_t>(~(((target >> 24) & 1) - 1));
      data[at + 3] = static_cast<std::uint8_t>(target >> 16);
      data[at + 2] = static_cast<std::uint8_t>(target >> 8);
      data[at + 1] = static_cast<std::uint8_t>(target);
      at += 5;
      previous = 0;
    } else {
      ++at;
      previous |= 1;
      if (IsNearByte(b)) previous |= 0x10;
    }
  }
}

}  // namespace quillmar
