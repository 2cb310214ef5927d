// Names compared as Windows file systems compare them: each UTF-16 unit upper-cased by its
// Unicode simple uppercase mapping (one unit to one unit; no ß to SS, no locale rules).
#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// The simple uppercase of the UTF-16 unit `unit`; `unit` itself when it has none.
char16_t SimpleUppercase(char16_t unit);

// The key under which the file system finds the UTF-8 name `name`: its UTF-16 units, each
// upper-cased. Two names with the same key land on one file.
std::u16string CaseInsensitiveKey(std::string_view name);

}  // namespace quillmar
