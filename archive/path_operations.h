// Text conversion and directory operations that the tar extractor and the driver need.
// None of them reports an error.
#pragma once

#include <string>

#include "platform/platform_types.h"

namespace quillmar {

// UTF-8 to UTF-16 of a member name taken as NUL-terminated text; empty for empty input or when
// the conversion fails. Malformed UTF-8 yields U+FFFD.
WideString Utf8ToWide(const std::string& text);

// Creates, shortest first, every directory on the way to the last component of `path`
// ('\' and '/' both separate). Failures are ignored.
void CreateParentDirectories(const WideString& path);

// Deletes `directory` and everything under it, depth first. Directory links are removed as
// links, their targets left alone. Whatever cannot be deleted stays, with its ancestors.
void RemoveTree(const WideString& directory);

}  // namespace quillmar
