#include "platform/text_conversion.h"

#include <cstring>

#include "platform/posix_path.h"

namespace quillmar {

int MeasureUtf8AsWide(const char* text) {
  return static_cast<int>(Utf8ToUtf16(text).size()) + 1;
}

void ConvertUtf8ToWide(const char* text, char16_t* out, int capacity) {
  WideString wide = Utf8ToUtf16(text);
  int count = static_cast<int>(wide.size()) + 1;
  if (count > capacity) count = capacity;
  if (count <= 0) return;
  std::memcpy(out, wide.c_str(), static_cast<size_t>(count) * sizeof(char16_t));
}

}  // namespace quillmar
