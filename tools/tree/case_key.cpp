#include "tools/tree/case_key.h"

#include "platform/simple_uppercase.h"
#include "platform/utf8_decoder.h"

namespace quillmar {

std::u16string CaseInsensitiveKey(std::string_view name) {
  std::u16string key;
  std::size_t i = 0;
  while (i < name.size()) {
    const char32_t cp = DecodeUtf8Sequence(name, &i);
    if (cp == kMalformedUtf8) {
      key.push_back(u'\uFFFD');
    } else if (cp >= 0x10000) {
      // Units outside the Basic Multilingual Plane are surrogates, which have no case.
      key.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      key.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      key.push_back(SimpleUppercase(static_cast<char16_t>(cp)));
    }
  }
  return key;
}

}  // namespace quillmar
