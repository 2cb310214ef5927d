// Runs that nobody watches: without a visible desktop, or started with one of the arguments the
// publisher named, the setup shows no splash and no box; the boot log and the exit code say what
// happened.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bootstrap/boot_log_lines.h"
#include "platform/platform_types.h"
#include "resources/resource_ids.h"

namespace quillmar {

enum class UnattendedReason {
  kAttended,          // splash and boxes as usual
  kNoVisibleDesktop,  // the window station is not visible: nobody could close a box
  kSilentArgument,    // one of the setup's arguments is a silent argument of the package
};

// Whether one of the arguments of `commandLine[0 .. length)` that the installer receives (its
// tail from where ArgumentTailStart puts it, split by the Windows rules) equals, whole and
// ignoring letter case as the system does
// (EqualIgnoringCase), one of the silent arguments of the list `list[0 .. size)` (the bytes of
// resource 103, read in place: they must be 2-aligned, else nothing matches). Needs no heap.
bool HasSilentArgument(const char16_t* commandLine, std::size_t length, const std::uint8_t* list, std::uint32_t size);

// The reason, the desktop first.
constexpr UnattendedReason DecideUnattended(bool visibleDesktop, bool silentArgument) {
  return !visibleDesktop ? UnattendedReason::kNoVisibleDesktop
         : silentArgument ? UnattendedReason::kSilentArgument
                          : UnattendedReason::kAttended;
}

// The log line of an unattended run ("[boot] unattended: ..."), null for an attended one.
constexpr const char* UnattendedLogLine(UnattendedReason reason) {
  return reason == UnattendedReason::kNoVisibleDesktop ? kLogUnattendedNoDesktop
         : reason == UnattendedReason::kSilentArgument ? kLogUnattendedSilentArgument
                                                        : nullptr;
}

// The decision for this run: the window station, then the setup's own command line against
// resource 103 of `module`. An unattended run logs its reason and switches the user interface
// off (SuppressUserInterface).
void SettleUnattendedRun(ModuleHandle module);

}  // namespace quillmar
