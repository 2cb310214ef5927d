/*
 * Leaves the comparison to the system; any result but CSTR_EQUAL, the 0 of a failed call included,
 * reads as different.
 */
#include "platform/text_case.h"

#include <windows.h>

namespace quillmar {

bool EqualIgnoringCase(const char16_t* a, std::size_t aLength, const char16_t* b, std::size_t bLength) {
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a), static_cast<int>(aLength),
                              reinterpret_cast<const wchar_t*>(b), static_cast<int>(bLength), TRUE) == CSTR_EQUAL;
}

}  // namespace quillmar
