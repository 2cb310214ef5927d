// Comparing texts as the system does when letter case does not count.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

// Whether `a` and `b` are equal ignoring letter case, whole texts: CompareStringOrdinal with
// bIgnoreCase TRUE (the system's own upper-case mapping, for every script it knows). POSIX: a
// stand-in that folds ASCII, Latin-1, basic Greek and Cyrillic letters.
bool EqualIgnoringCase(const WideString& a, const WideString& b);

}  // namespace quillmar
