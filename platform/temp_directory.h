// The user's temporary directory.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

// Windows: GetTempPathW into a buffer of 260 units; the result ends with '\'. POSIX: $TMPDIR,
// else "/tmp", given as a backslash path ending with '\'. Returns false when the directory
// cannot be determined or does not fit the 260-unit buffer.
bool GetTempDirectory(WideString* out);

}  // namespace quillmar
