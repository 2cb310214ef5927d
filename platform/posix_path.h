// How the POSIX layer turns the system's UTF-16 backslash paths into native ones.
#pragma once

#include <string>

#include "platform/platform_types.h"

namespace quillmar {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(const WideString& text);

// UTF-8 to UTF-16 by the rules of text_conversion.h (U+FFFD for malformed input).
WideString Utf8ToUtf16(const std::string& text);

// WideToUtf8 with every '\' turned into '/'.
std::string ToNativePath(const WideString& path);

// A native path as the layer's callers see it: UTF-16 with '\' separators.
WideString FromNativePath(const std::string& path);

}  // namespace quillmar
