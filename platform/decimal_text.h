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
  return WideString(digits, WriteDecimal(value, digits));
}

// Whether `name` is `prefix`, 1 to 10 decimal digits (a process id's, at most 4294967295 and
// so never more), then `suffix`: the names runs give their own logs and trees.
inline bool IsNumberedName(const WideString& name, const WideString& prefix, const WideString& suffix) {
  if (name.size() <= prefix.size() + suffix.size() || name.size() > prefix.size() + 10 + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0 || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return false;
  }
  return true;
}

}  // namespace quillmar
