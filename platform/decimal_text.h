// Unsigned decimal numbers as text, the way "%lu" writes them: digits without leading zeros.
// Written here rather than through the runtime's formatted output, which would link a whole
// printf implementation into the stub for a handful of numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// The decimal digits of `value` written to `out` (room for 20), without a terminator; returns
// how many. Requests no memory.
template <typename Unit>
inline std::size_t WriteDecimal(std::uint64_t value, Unit* out) {
  Unit digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<Unit>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

inline WideString DecimalText(std::uint64_t value) {
  char16_t digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  WideString text;
  while (count > 0) text.push_back(digits[--count]);
  return text;
}

}  // namespace quillmar
