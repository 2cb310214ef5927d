// The form in which the Windows layer hands a path to the system.
#pragma once

#include <string>

#include "platform/platform_types.h"

namespace quillmar {

// Paths that fit the classic limit pass as they are. A longer absolute path ("C:\..." or
// "\\server\share\...") is given in the "\\?\" form, which lifts the limit but skips the
// system's own normalisation, so empty and "." components are dropped here first.
std::wstring ToSystemPath(const WideString& path);

}  // namespace quillmar
