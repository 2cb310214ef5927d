/*
 * Decodes text up to its first NUL, dropping whatever follows.
 */
#include "platform/text_conversion.h"

#include "platform/posix_path.h"

namespace quillmar {

WideString Utf8ToWide(const std::string& text) { return Utf8ToUtf16(std::string(text.c_str())); }

}  // namespace quillmar
