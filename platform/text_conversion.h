// UTF-8 to UTF-16 conversion of text.
#pragma once

#include <string>

#include "platform/platform_types.h"

namespace quillmar {

// UTF-8 to UTF-16 of `text` taken as NUL-terminated text; empty for empty input or when the
// conversion fails. Malformed UTF-8 does not fail: it yields U+FFFD; characters above U+FFFF
// yield surrogate pairs. On Windows MultiByteToWideChar(CP_UTF8, 0, text, -1, ...), once to
// measure and once to convert; on POSIX the layer's own decoder, which converts the same way.
WideString Utf8ToWide(const std::string& text);

}  // namespace quillmar
