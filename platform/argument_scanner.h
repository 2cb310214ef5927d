// The arguments of a command line one at a time, by the rules of SplitCommandLine
// (command_line.h), without the heap: what the bootstrap needs to look at the arguments it
// hands on.
#pragma once

#include <cstddef>

namespace quillmar {

// A scan of `line[0 .. length)`; it may start at any place between arguments.
struct ArgumentScanner {
  const char16_t* line;  // the command line
  std::size_t length;    // its length in units
  std::size_t at;        // where the next argument's search starts
};

// A scan that starts after the program name, as SplitCommandLine cuts it.
ArgumentScanner StartArgumentScan(const char16_t* line, std::size_t length);

// The next argument: its units go to `buffer` as far as `capacity` allows, `*argumentLength`
// gets its whole length (which may exceed the capacity). False when no argument is left.
bool NextArgument(ArgumentScanner* scanner, char16_t* buffer, std::size_t capacity, std::size_t* argumentLength);

}  // namespace quillmar
