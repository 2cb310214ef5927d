// Test hook of the POSIX layer: whether ProcessHasVisibleDesktop reports a visible window
// station, so that the rule for a run without a desktop can be shown on the host.
#pragma once

namespace quillmar {

void SetVisibleDesktopForTesting(bool visible);

}  // namespace quillmar
