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

// The unit of the native form, and the form under the name that the layer's shared code uses
// (system_path_list.h).
using SystemPathUnit = char;
inline std::string SystemPathForm(const WideString& path) { return ToNativePath(path); }

// A native path as the layer's callers see it: UTF-16 with '\' separators.
WideString FromNativePath(const std::string& path);

// A name that the system listed, in a form that keeps its bytes through UTF-16: each valid
// UTF-8 sequence as its character, every byte outside one (b, 0x80 and up) as the unpaired
// surrogate U+DC00 + b, which no valid sequence yields.
WideString NameFromNativeBytes(const std::string& bytes);

// The bytes of a name made by NameFromNativeBytes, exactly as the system gave them; other text
// as WideToUtf8 makes it.
std::string NativeBytesOfName(const WideString& name);

}  // namespace quillmar
