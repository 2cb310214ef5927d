/*
 * Turns UTF-8 into UTF-16 in a string sized by a measuring call.
 */
#include "platform/text_conversion.h"

#include <windows.h>

namespace quillmar {

WideString Utf8ToWide(const std::string& text) {
  if (text.empty()) return WideString();
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (count <= 0) return WideString();
  WideString wide(static_cast<size_t>(count), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, reinterpret_cast<wchar_t*>(wide.data()), count);
  // The -1 length makes the count include the terminator: "abc" measures 4 and is cut back to 3.
  wide.resize(static_cast<size_t>(count) - 1);
  return wide;
}

}  // namespace quillmar
