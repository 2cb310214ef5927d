// How the POSIX layer turns the system's UTF-16 backslash paths into native ones.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform_types.h"

namespace quillmar {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(const WideString& text);

// UTF-8 to UTF-16 by the rules of text_conversion.h (U+FFFD for malformed input).
WideString Utf8ToUtf16(const std::string& text);

// WideToUtf8 with every '\' turned into '/'.
std::string ToNativePath(const WideString& path);

// ToNativePath into `out` (`capacity` bytes, terminator included), requesting no memory. False
// when it does not fit.
bool ToNativePathInto(const WideString& path, char* out, std::size_t capacity);

// A native path as the layer's callers see it: UTF-16 with '\' separators.
WideString FromNativePath(const std::string& path);

}  // namespace quillmar
