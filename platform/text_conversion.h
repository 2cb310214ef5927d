// UTF-8 to UTF-16 conversion of NUL-terminated text.
#pragma once

namespace quillmar {

// MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0): the number of UTF-16 units that the
// conversion yields, the terminating NUL included; 0 or less on failure. Malformed UTF-8 does
// not fail: it yields U+FFFD. Characters above U+FFFF yield surrogate pairs.
int MeasureUtf8AsWide(const char* text);

// MultiByteToWideChar(CP_UTF8, 0, text, -1, out, capacity): converts into `out`.
void ConvertUtf8ToWide(const char* text, char16_t* out, int capacity);

}  // namespace quillmar
