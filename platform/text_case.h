// Comparing texts as the system does when letter case does not count.
#pragma once

#include <cstddef>

namespace quillmar {

// Whether `a[0 .. aLength)` and `b[0 .. bLength)` are equal ignoring letter case, whole texts:
// CompareStringOrdinal with
// bIgnoreCase TRUE (the system's own upper-case mapping, for every script it knows). POSIX: each
// unit upper-cased by SimpleUppercase (simple_uppercase.h), the mapping the system's follows.
bool EqualIgnoringCase(const char16_t* a, std::size_t aLength, const char16_t* b, std::size_t bLength);

}  // namespace quillmar
