// Names as the packer prints them: bytes that a terminal would act on or could not show are
// written as escapes, so a message never carries a raw control character or a broken sequence.
#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// `name` with every control character (0x00-0x1F, 0x7F, and U+0080-U+009F) and every byte
// that is not part of well-formed UTF-8 written as \xNN (lower-case hex, one escape per byte),
// and '\' as "\\", so the escapes cannot be mistaken for the name's own characters. Everything
// else, non-ASCII letters included, stays as it is.
std::string DisplayName(std::string_view name);

// A path as DisplayName shows a name, but with '\' as it is (the Windows separator).
std::string DisplayPath(std::string_view path);

// DisplayName in double quotes.
std::string QuotedName(std::string_view name);

}  // namespace quillmar
