// Test hooks of the POSIX layer: make the Nth call of one kind fail, to prove that every fault
// ends cleanly. POSIX only: Windows has no such hooks.
#pragma once

#include <cstdint>

namespace quillmar {

// kAllocate: the large zeroed buffer; kHeapRequest: any heap request of the program's own
// operator new (dead_end.h), which then reaches its thread's dead end; kWaitForChild:
// the wait for a started child (which goes on running); kChildExitCode: the query of an ended
// child's exit code.
enum class FaultPoint {
  kMakeDirectory, kOpenFile, kWrite, kStartThread, kAllocate, kHeapRequest, kWaitForChild, kChildExitCode,
  kRemoveDirectory, kCount
};

// From now on, the `nth` call (1-based) at `point` fails; 0 disarms the point. Counting starts
// afresh at every arming.
void ArmFault(FaultPoint point, std::uint64_t nth);

// From now on, the `nth` call (1-based) at `point` and every call after it fail: the system
// that ran out for good.
void ArmFaultFrom(FaultPoint point, std::uint64_t nth);

// Calls counted at `point` since it was armed.
std::uint64_t FaultCalls(FaultPoint point);

// The first and the last call number (0 when none) counted at `point` on threads other than the
// one that armed it: where a worker's calls lie among a run's.
struct FaultCallSpan {
  std::uint64_t first;
  std::uint64_t last;
};
FaultCallSpan FaultCallsOffArmingThread(FaultPoint point);

// Disarms every point.
void DisarmAllFaults();

// Counts one call at `point` and tells whether it is the one that must fail.
bool FaultInjected(FaultPoint point);

}  // namespace quillmar
