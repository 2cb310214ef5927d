// Runs that nobody watches: without a visible desktop, or started with one of the arguments the
// publisher named, the setup shows no splash and no box; the boot log and the exit code say what
// happened.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform_types.h"

namespace quillmar {

// RT_RCDATA 103: the arguments that make a run silent, written by the packer. UTF-16LE
// NUL-terminated strings one after another; an empty string (or the resource's end) ends the
// list.
constexpr int kSilentArgumentsResourceId = 103;

enum class UnattendedReason {
  kAttended,          // splash and boxes as usual
  kNoVisibleDesktop,  // the window station is not visible: nobody could close a box
  kSilentArgument,    // one of the setup's arguments is a silent argument of the package
};

// The silent arguments of the resource `list[0 .. size)`; a last string without its NUL counts
// up to the resource's end, an odd last byte is ignored.
std::vector<WideString> ReadSilentArguments(const std::uint8_t* list, std::uint32_t size);

// Whether one of `arguments` equals one of `silentArguments`, whole, ignoring letter case as
// the system does (EqualIgnoringCase).
bool HasSilentArgument(const std::vector<WideString>& arguments, const std::vector<WideString>& silentArguments);

// The reason, the desktop first.
UnattendedReason DecideUnattended(bool visibleDesktop, bool silentArgument);

// The log line of an unattended run ("[boot] unattended: ..."), null for an attended one.
const char* UnattendedLogLine(UnattendedReason reason);

// The decision for this run: the window station, then the setup's own arguments (its command
// line split by the Windows rules, the program name left out) against resource 103 of `module`.
// An unattended run logs its reason and switches the user interface off (SuppressUserInterface).
void SettleUnattendedRun(ModuleHandle module);

}  // namespace quillmar
