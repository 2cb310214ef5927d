#include "platform/text_conversion.h"

#include <windows.h>

namespace quillmar {

int MeasureUtf8AsWide(const char* text) {
  return MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
}

void ConvertUtf8ToWide(const char* text, char16_t* out, int capacity) {
  MultiByteToWideChar(CP_UTF8, 0, text, -1, reinterpret_cast<wchar_t*>(out), capacity);
}

}  // namespace quillmar
