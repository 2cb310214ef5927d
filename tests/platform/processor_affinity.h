// Test helper: confines the test to some of the processors it may use, as `taskset` or
// `start /affinity` would, and gives them back.
#pragma once

#include <cstdint>

namespace quillmar::test {

// Confines the test (Windows: the process, SetProcessAffinityMask; POSIX: the calling thread,
// sched_setaffinity) to the first `count` of the processors it may use when first called.
// False when it may use fewer, or the system refuses.
bool ConfineToProcessors(std::uint32_t count);

// Gives the test back the processors it might use before the first ConfineToProcessors.
void RestoreProcessors();

// Confines the test to `count` processors for the scope's length; `confined` tells whether it
// worked.
struct ConfinedProcessors {
  explicit ConfinedProcessors(std::uint32_t count) : confined(ConfineToProcessors(count)) {}
  ~ConfinedProcessors() { RestoreProcessors(); }
  ConfinedProcessors(const ConfinedProcessors&) = delete;
  ConfinedProcessors& operator=(const ConfinedProcessors&) = delete;
  bool confined;  // ConfineToProcessors succeeded
};

}  // namespace quillmar::test
