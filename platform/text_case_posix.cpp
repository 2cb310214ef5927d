#include "platform/text_case.h"

namespace quillmar {
namespace {

// Lower-case letters of the scripts the stand-in knows, to upper case.
char16_t UpperCase(char16_t unit) {
  if (unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - 0x20);
  if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) return static_cast<char16_t>(unit - 0x20);  // Latin-1
  if (unit >= 0x3B1 && unit <= 0x3C9 && unit != 0x3C2) return static_cast<char16_t>(unit - 0x20);  // Greek
  if (unit >= 0x430 && unit <= 0x44F) return static_cast<char16_t>(unit - 0x20);  // Cyrillic а..я
  if (unit >= 0x450 && unit <= 0x45F) return static_cast<char16_t>(unit - 0x50);  // Cyrillic ѐ..џ
  return unit;
}

}  // namespace

bool EqualIgnoringCase(const char16_t* a, std::size_t aLength, const char16_t* b, std::size_t bLength) {
  if (aLength != bLength) return false;
  for (std::size_t i = 0; i < aLength; ++i) {
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  }
  return true;
}

}  // namespace quillmar
