// Names of the runtime tree compared as Windows file systems compare them: each UTF-16 unit
// upper-cased by its simple uppercase mapping (platform/simple_uppercase.h).
#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// The key under which the file system finds the UTF-8 name `name`: its UTF-16 units, each
// upper-cased. Two names with the same key land on one file.
std::u16string CaseInsensitiveKey(std::string_view name);

}  // namespace quillmar
