// Whether anybody can see the windows of this process.
#pragma once

namespace quillmar {

// Whether the process's window station is visible, so that a window or a box it shows can be
// seen and closed: GetProcessWindowStation, then GetUserObjectInformationW with UOI_FLAGS, and
// WSF_VISIBLE in its flags. A service or a session without a desktop has an invisible one.
// When either query fails, true (the station is taken as the interactive one). POSIX: what
// SetVisibleDesktopForTesting set (see window_station_posix.h), true by default.
bool ProcessHasVisibleDesktop();

}  // namespace quillmar
