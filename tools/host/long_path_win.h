// Paths handed to the Windows file API in the \\?\ form, so that names beyond MAX_PATH (260
// characters) work as they do on Linux and in the bootstrap. Only the packer's *_win.cpp files
// include this.
#pragma once

#include <filesystem>
#include <string>

namespace quillmar {

// `path` made absolute (GetFullPathNameW, which also resolves "." and ".."), with '\'
// separators, and prefixed "\\?\" (a drive path) or "\\?\UNC\" (a share); a path already in
// that form is kept.
std::wstring LongPathForm(const std::filesystem::path& path);

}  // namespace quillmar
