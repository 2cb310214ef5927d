#include "platform/fault_injection_posix.h"

#include <pthread.h>

#include <atomic>

namespace quillmar {
namespace {

struct FaultCounter {
  std::atomic<std::uint64_t> failAt{0};  // 1-based call number that fails; 0: never
  std::atomic<std::uint64_t> calls{0};   // calls counted since the point was armed
  std::atomic<bool> persistent{false};   // every call from failAt on fails, not only that one
  std::atomic<pthread_t> armedBy{};      // the thread that armed the point
  std::atomic<std::uint64_t> firstOff{0};  // first call number made on another thread; 0: none
  std::atomic<std::uint64_t> lastOff{0};   // last such call number
};

void Arm(FaultCounter& counter, std::uint64_t nth, bool persistent) {
  counter.calls = 0;
  counter.persistent = persistent;
  counter.armedBy = pthread_self();
  counter.firstOff = 0;
  counter.lastOff = 0;
  counter.failAt = nth;
}

FaultCounter g_faults[static_cast<int>(FaultPoint::kCount)];

}  // namespace

void ArmFault(FaultPoint point, std::uint64_t nth) {
  Arm(g_faults[static_cast<int>(point)], nth, false);
}

void ArmFaultFrom(FaultPoint point, std::uint64_t nth) {
  Arm(g_faults[static_cast<int>(point)], nth, true);
}

FaultCallSpan FaultCallsOffArmingThread(FaultPoint point) {
  FaultCounter& counter = g_faults[static_cast<int>(point)];
  return FaultCallSpan{counter.firstOff.load(), counter.lastOff.load()};
}

std::uint64_t FaultCalls(FaultPoint point) {
  return g_faults[static_cast<int>(point)].calls.load();
}

void DisarmAllFaults() {
  for (FaultCounter& counter : g_faults) {
    counter.failAt = 0;
    counter.calls = 0;
    counter.persistent = false;
    counter.firstOff = 0;
    counter.lastOff = 0;
  }
}

bool FaultInjected(FaultPoint point) {
  FaultCounter& counter = g_faults[static_cast<int>(point)];
  std::uint64_t failAt = counter.failAt.load();
  if (failAt == 0) return false;
  std::uint64_t call = counter.calls.fetch_add(1) + 1;
  if (!pthread_equal(pthread_self(), counter.armedBy.load())) {
    std::uint64_t none = 0;
    counter.firstOff.compare_exchange_strong(none, call);
    counter.lastOff = call;
  }
  return counter.persistent.load() ? call >= failAt : call == failAt;
}

}  // namespace quillmar
