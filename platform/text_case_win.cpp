#include "platform/text_case.h"

#include <windows.h>

namespace quillmar {

bool EqualIgnoringCase(const WideString& a, const WideString& b) {
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                              reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace quillmar
