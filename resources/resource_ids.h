// The resources of a setup as both sides know them: the packer writes them into a copy of the
// stub, the bootstrap reads them from its own module. No other file defines these values.
#pragma once

#include <cstddef>

namespace quillmar {

// Icon group 1 (bootstrap.rc): the class icon and the splash picture; --icon replaces it.
constexpr int kIconGroupId = 1;

// RT_RCDATA 101: the package (package/package_format.h).
constexpr int kPackageResourceId = 101;

// RT_RCDATA 102: the publisher's text sets (texts/texts_resource.h).
constexpr int kTextsResourceId = 102;

// RT_RCDATA 103: the arguments that make a run silent. UTF-16LE NUL-terminated strings one
// after another; an empty string (or the resource's end) ends the list. Each is at most
// kMaxSilentArgumentLength units long.
constexpr int kSilentArgumentsResourceId = 103;
constexpr std::size_t kMaxSilentArgumentLength = 256;

}  // namespace quillmar
