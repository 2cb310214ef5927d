// The form in which the Windows layer hands a path to the system.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform_types.h"

namespace quillmar {

// Paths that fit the classic limit pass as they are. A longer absolute path ("C:\..." or
// "\\server\share\...") is given in the "\\?\" form, which lifts the limit but skips the
// system's own normalisation, so empty and "." components are dropped here first.
std::wstring ToSystemPath(const WideString& path);

// ToSystemPath into `out` (`capacity` units, terminator included), requesting no memory. False
// when it does not fit.
bool ToSystemPathInto(const WideString& path, wchar_t* out, std::size_t capacity);

// The unit of that form, and the form under the name that the layer's shared code uses
// (system_path_list.h).
using SystemPathUnit = wchar_t;
inline std::wstring SystemPathForm(const WideString& path) { return ToSystemPath(path); }

}  // namespace quillmar
