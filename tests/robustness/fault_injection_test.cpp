// Faults of the host layer injected into whole runs: the Nth directory creation, file creation
// or write fails, for every N that a small package reaches. Each run either ends as a sound run
// (the fault hit something the run recovers from) or as an unpack failure: exit code 1, the
// failure box, one "[error]" line as the last line of the log, no runtime tree left and no
// file left open.
//
// Built a second time as heap_fault_injection_tests, with the program's own operator new, for
// the Nth heap request of the worker: there every fault ends the worker's steps where the
// request was made ("[error] out of memory"). The abandoned frames keep what they held, by
// design, so that program runs without the leak check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/driver.h"
#include "bootstrap/package_container.h"
#include "platform/fault_injection_posix.h"
#include "platform/process_arguments_posix.h"
#include "platform/process_info.h"
#include "platform/resource_table_posix.h"
#include "tests/bootstrap/host_run.h"
#include "tests/bootstrap/test_package.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

struct RunOutcome {
  int exitCode;         // what the bootstrap returned
  std::string log;      // the boot log
  std::string boxes;    // the boxes it showed, one line each
  std::string record;   // what the installer saw; empty when it did not run
  bool treeLeft;        // a runtime directory is left in the temporary directory
  int descriptorsLeft;  // descriptors the run left open (the log stream's is one)
};

struct FaultCase {
  const char* name;        // case name
  FaultPoint point;        // where the fault is injected
  const char* errorLine;   // the log's last line when the fault fails the run; null: any "[error]" line
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

// Descriptors this process has open.
int OpenDescriptors() {
  int count = 0;
  for (const auto& item : fs::directory_iterator("/proc/self/fd")) {
    (void)item;
    ++count;
  }
  return count;
}

class FaultInjectionTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillmar-faults-XXXXXX";
    sandbox_ = mkdtemp(pattern);
    char program[] = "bootstrap";
    char* argv[] = {program, nullptr};
    SetPosixArguments(1, argv);
    // A package with nested directories, an empty file and a file of several write requests.
    std::vector<test::TestEntry> entries = {
        {"QuillmarInstaller.exe", '0', ReadFile(QUILLMAR_TEST_INSTALLER)},
        {"lib/", '5', ""},
        {"lib/plugins/", '5', ""},
        {"lib/plugins/a.dat", '0', std::string(3000, 'a')},
        {"share/empty/", '5', ""},
        {"share/doc/readme.txt", '0', "read me\n"},
        {"empty.txt", '0', ""},
        {"big.bin", '0', std::string(2 * 1024 * 1024 + 17, 'b')},
    };
    package_ = test::BuildTestPackage(test::BuildTestTar(entries));
    SetDataResourceForTesting(kPackageResourceId, package_.data(), static_cast<std::uint32_t>(package_.size()), true);
  }
  void TearDown() override {
    DisarmAllFaults();
    SetDataResourceForTesting(kPackageResourceId, nullptr, 0, false);
    fs::remove_all(sandbox_);
  }

  // One run in a fresh temporary directory, with `point` failing at call `nth` (0: no fault).
  RunOutcome Run(FaultPoint point, std::uint64_t nth, std::uint64_t* calls) {
    fs::path temp = sandbox_ / ("run-" + std::to_string(nth));
    fs::create_directory(temp);
    setenv("TMPDIR", temp.c_str(), 1);
    fs::path record = sandbox_ / ("record-" + std::to_string(nth));
    setenv("QUILLMAR_TEST_REPORT", record.c_str(), 1);
    setenv("QUILLMAR_TEST_EXIT_CODE", "42", 1);
    ::testing::internal::CaptureStderr();
    int descriptors = OpenDescriptors();
    ArmFault(point, nth == 0 ? UINT64_MAX : nth);
    RunOutcome outcome;
    outcome.exitCode = RunBootstrap(nullptr);
    if (calls != nullptr) *calls = FaultCalls(point);
    DisarmAllFaults();
    outcome.descriptorsLeft = OpenDescriptors() - descriptors;
    outcome.boxes = ::testing::internal::GetCapturedStderr();
    outcome.log = ReadFile(temp / "quillmar_bootstrap.log");
    outcome.record = fs::exists(record) ? ReadFile(record) : "";
    outcome.treeLeft = false;
    for (const auto& item : fs::directory_iterator(temp)) {
      if (item.path().filename().string().rfind("QuillmarInstaller_Runtime", 0) == 0) outcome.treeLeft = true;
    }
    return outcome;
  }

  fs::path sandbox_;                   // holds every run's temporary directory
  std::vector<std::uint8_t> package_;  // the package resource
};

std::string FilesSeen(const std::string& record) {
  std::string files;
  std::istringstream lines(record);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("file ", 0) == 0) files += line + "\n";
  }
  return files;
}

TEST_P(FaultInjectionTest, EveryFaultEndsSoundOrAsACleanFailure) {
  std::uint64_t calls = 0;
  // A first run opens the process's log; every later run replaces it, so from the second run on
  // a run that leaves nothing open leaves the count as it found it.
  Run(GetParam().point, 0, nullptr);
  RunOutcome clean = Run(GetParam().point, 0, &calls);
  ASSERT_EQ(clean.exitCode, 42) << clean.log << clean.boxes;
  ASSERT_GT(calls, 0u);
  int failures = 0;
  for (std::uint64_t nth = 1; nth <= calls; ++nth) {
    SCOPED_TRACE("fault at call " + std::to_string(nth) + " of " + std::to_string(calls));
    RunOutcome run = Run(GetParam().point, nth, nullptr);
    EXPECT_FALSE(run.treeLeft);
    EXPECT_EQ(run.descriptorsLeft, clean.descriptorsLeft) << "a file was left open";
    if (run.exitCode == 42) {
      // Recovered (for example, the runtime directory under its other name): the installer saw
      // the whole tree.
      EXPECT_EQ(FilesSeen(run.record), FilesSeen(clean.record));
      EXPECT_EQ(run.boxes, "");
      continue;
    }
    ++failures;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.boxes, test::kUnpackFailureBox);
    EXPECT_EQ(run.record, "") << "the installer ran after a failed unpack";
    std::string lastLine = run.log.substr(run.log.rfind("\r\n", run.log.size() - 3) + 2);
    EXPECT_EQ(lastLine.rfind("[error] ", 0), 0u) << run.log;
    if (GetParam().errorLine != nullptr) {
      EXPECT_EQ(lastLine, std::string(GetParam().errorLine) + "\r\n");
    }
    EXPECT_EQ(run.log.find("[error]"), run.log.rfind("[error]")) << run.log;
  }
  // Creations and writes of the package's own entries are not recoverable.
  EXPECT_GT(failures, 0);
  std::printf("%s: %llu faults injected, %d ended as unpack failures\n", GetParam().name,
              static_cast<unsigned long long>(calls), failures);
}

#ifdef QUILLMAR_HEAP_FAULTS
INSTANTIATE_TEST_SUITE_P(Points, FaultInjectionTest,
                         ::testing::Values(FaultCase{"HeapRequest", FaultPoint::kHeapRequest, "[error] out of memory"}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });
#else
INSTANTIATE_TEST_SUITE_P(Points, FaultInjectionTest,
                         ::testing::Values(FaultCase{"DirectoryCreation", FaultPoint::kMakeDirectory, nullptr},
                                           FaultCase{"FileCreation", FaultPoint::kOpenFile, nullptr},
                                           FaultCase{"Write", FaultPoint::kWrite, nullptr}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace quillmar

#ifdef QUILLMAR_HEAP_FAULTS
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#endif
