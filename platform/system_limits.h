// Limits of the system calls that a run depends on, in UTF-16 units.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmar {

// MAX_PATH: the classic path limit, terminator included. Paths handed to the system in the plain
// form must stay below it; the file operations reach further through the "\\?\" form, but
// CreateProcessW's current directory and the program an installer knows itself by do not.
constexpr std::size_t kMaxPath = 260;

// The most that CreateProcessW takes as a command line, terminator included.
constexpr std::size_t kCommandLineLimit = 32767;

// ERROR_FILENAME_EXCED_RANGE: what the system reports for a path or command line beyond its limit.
constexpr std::uint32_t kErrorFilenameExceedsRange = 206;

}  // namespace quillmar
