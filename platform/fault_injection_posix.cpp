#include "platform/fault_injection_posix.h"

#include <atomic>

namespace quillmar {
namespace {

struct FaultCounter {
  std::atomic<std::uint64_t> failAt{0};  // 1-based call number that fails; 0: never
  std::atomic<std::uint64_t> calls{0};   // calls counted since the point was armed
  std::atomic<bool> persistent{false};   // every call from failAt on fails, not only that one
};

FaultCounter g_faults[static_cast<int>(FaultPoint::kCount)];

}  // namespace

void ArmFault(FaultPoint point, std::uint64_t nth) {
  FaultCounter& counter = g_faults[static_cast<int>(point)];
  counter.calls = 0;
  counter.persistent = false;
  counter.failAt = nth;
}

void ArmFaultFrom(FaultPoint point, std::uint64_t nth) {
  FaultCounter& counter = g_faults[static_cast<int>(point)];
  counter.calls = 0;
  counter.persistent = true;
  counter.failAt = nth;
}

std::uint64_t FaultCalls(FaultPoint point) {
  return g_faults[static_cast<int>(point)].calls.load();
}

void DisarmAllFaults() {
  for (FaultCounter& counter : g_faults) {
    counter.failAt = 0;
    counter.calls = 0;
    counter.persistent = false;
  }
}

bool FaultInjected(FaultPoint point) {
  FaultCounter& counter = g_faults[static_cast<int>(point)];
  std::uint64_t failAt = counter.failAt.load();
  if (failAt == 0) return false;
  std::uint64_t call = counter.calls.fetch_add(1) + 1;
  return counter.persistent.load() ? call >= failAt : call == failAt;
}

}  // namespace quillmar
