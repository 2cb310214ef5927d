// Writer threads request no memory: every request of this program is counted by the thread
// that makes it, and an extraction with a pool of writers (files that need their parents made,
// several writes each, a failed open and a failed write) must see none off the extracting
// thread. A writer that asked the heap would have no way out of a refused request with its file
// still open, so none may ask at all. Host only: the fault points make the failures.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "archive/tar_extractor.h"
#include "platform/fault_injection_posix.h"
#include "platform/file_system.h"
#include "tests/archive/scratch_files.h"
#include "tests/archive/ustar_writer.h"

namespace {

std::atomic<bool> g_counting{false};               // set while an extraction runs
std::thread::id g_extractingThread;                // the thread that calls ExtractTar
std::atomic<std::uint64_t> g_requestsElsewhere{0};  // requests made meanwhile on any other thread

void* CountedRequest(std::size_t size) {
  if (g_counting.load() && std::this_thread::get_id() != g_extractingThread) ++g_requestsElsewhere;
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) std::abort();
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return CountedRequest(size); }
void* operator new[](std::size_t size) { return CountedRequest(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace quillmar {
namespace {

struct RequestCase {
  const char* name;
  FaultPoint point;    // the fault injected, kCount for none
  std::uint64_t nth;   // at which call
};

class WriterRequests : public ::testing::TestWithParam<RequestCase> {
 protected:
  void SetUp() override {
    scratch = test::MakeScratchDirectory();
    ASSERT_FALSE(scratch.empty());
    runtime = scratch + u"\\rt";
    ASSERT_TRUE(MakeDirectory(runtime));
  }
  void TearDown() override {
    DisarmAllFaults();
    test::CleanUpTree(scratch);
  }
  WideString scratch;
  WideString runtime;
};

TEST_P(WriterRequests, NoneOffTheExtractingThread) {
  std::string archive;
  test::AppendDirectory(&archive, "lib/");
  for (int i = 0; i < 40; ++i) {
    test::AppendEntry(&archive, "lib/f" + std::to_string(i), std::string(static_cast<size_t>(i) * 700, 'f'));
    test::AppendEntry(&archive, "no/parents/" + std::to_string(i) + "/g", "g");
    test::AppendEntry(&archive, "same.txt", std::to_string(i));
  }
  test::AppendEntry(&archive, "big.bin", std::string(3 * 1024 * 1024, 'b'));
  test::AppendEndMarker(&archive);
  std::vector<std::uint8_t> bytes(archive.begin(), archive.end());
  std::atomic<std::int32_t> progress{5};
  if (GetParam().point != FaultPoint::kCount) ArmFault(GetParam().point, GetParam().nth);
  g_extractingThread = std::this_thread::get_id();
  g_requestsElsewhere = 0;
  g_counting = true;
  const bool extracted = ExtractTar(bytes.data(), bytes.size(), runtime, &progress, 8);
  g_counting = false;
  EXPECT_EQ(extracted, GetParam().point == FaultPoint::kCount);
  EXPECT_EQ(g_requestsElsewhere.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, WriterRequests,
                         ::testing::Values(RequestCase{"None", FaultPoint::kCount, 0},
                                           RequestCase{"OpenFails", FaultPoint::kOpenFile, 30},
                                           RequestCase{"WriteFails", FaultPoint::kWrite, 50}),
                         [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillmar
