#include "platform/text_case.h"

#include "platform/simple_uppercase.h"

namespace quillmar {

bool EqualIgnoringCase(const char16_t* a, std::size_t aLength, const char16_t* b, std::size_t bLength) {
  if (aLength != bLength) return false;
  for (std::size_t i = 0; i < aLength; ++i) {
    if (SimpleUppercase(a[i]) != SimpleUppercase(b[i])) return false;
  }
  return true;
}

}  // namespace quillmar
