// Test hook of the POSIX layer: a host process has no elevation of its own, so tests say whether
// ProcessIsElevated reports one. Not present on Windows.
#pragma once

namespace quillmar {

void SetElevatedForTesting(bool elevated);

}  // namespace quillmar
