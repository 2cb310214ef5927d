// Directory operations that the tar extractor and the driver need. None of them reports an
// error. (Member names are converted by Utf8ToWide, platform/text_conversion.h.)
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform_types.h"
#include "platform/text_conversion.h"

namespace quillmar {

// The lengths of the prefixes of `path` that CreateParentDirectories attempts, in order: every
// prefix of the directory part (all before the last '\' or '/') that ends just before a
// separator, then the directory part itself; each longer than the one before, never an empty
// prefix nor a drive designator ("C:") alone. Empty when `path` has no separator.
std::vector<size_t> DirectoryPrefixLengths(const WideString& path);

// Creates, shortest first, every directory on the way to the last component of `path`
// ('\' and '/' both separate), one attempt per DirectoryPrefixLengths entry. Failures are
// ignored: an attempt on a directory that exists fails harmlessly.
void CreateParentDirectories(const WideString& path);

// Deletes `directory` (no trailing separator) and everything under it, depth first, while its
// listing is read. Directory links are removed as links, their targets left alone, and so is
// `directory` itself when it is a link. Whatever cannot be deleted (a read-only file, say)
// stays, with every directory above it.
void RemoveTree(const WideString& directory);

}  // namespace quillmar
