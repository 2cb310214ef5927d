// Faults of the host layer injected into whole runs: the Nth directory creation, file creation
// or write fails, for every N that a small package reaches. Each run either ends as a sound run
// (the fault hit something the run recovers from) or as an unpack failure: exit code 1, the
// failure box, one "[error]" line as the last line of the log, no runtime tree left and no
// file left open.
//
// Built a second time as heap_fault_injection_tests, with the program's own operator new, for
// every heap request of a whole run as the entry point makes it, each run in a process of its
// own (a dead end of the main thread ends the process). The outcome depends on where the
// request was made: before the worker or after it on the main thread, in the worker, or after
// the installer's launch; once for a single refused request and once for a heap that refuses
// everything from that request on. The worker's dead end leaves its frames as they are, by
// design, so that program runs without the leak check; open descriptors are still counted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/boot_log_lines.h"
#include "bootstrap/driver.h"
#include "package/package_header.h"
#include "platform/fault_injection_posix.h"
#include "platform/process_arguments_posix.h"
#include "platform/process_info.h"
#include "platform/processor_count_posix.h"
#include "platform/resource_table_posix.h"
#include "platform/user_interface_posix.h"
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
  std::uint32_t processors;  // what the run takes for the machine's processor count: 1 writes on the worker alone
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
    // In chunks with their index, so that with several processors the package is decoded on
    // several threads too.
    package_ = test::BuildTestPackage(test::BuildTestTar(entries), kChunkIndexSmallestChunk);
    SetDataResourceForTesting(kPackageResourceId, package_.data(), static_cast<std::uint32_t>(package_.size()), true);
    SetProcessorCountForTesting(GetParam().processors);
  }
  void TearDown() override {
    SetProcessorCountForTesting(0);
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
    outcome.exitCode = RunBootstrap(ModuleHandle());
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

#ifndef QUILLMAR_HEAP_FAULTS
INSTANTIATE_TEST_SUITE_P(Points, FaultInjectionTest,
                         ::testing::Values(FaultCase{"DirectoryCreation", FaultPoint::kMakeDirectory, nullptr, 1},
                                           FaultCase{"FileCreation", FaultPoint::kOpenFile, nullptr, 1},
                                           FaultCase{"Write", FaultPoint::kWrite, nullptr, 1},
                                           FaultCase{"DirectoryCreationWithWriters", FaultPoint::kMakeDirectory, nullptr, 16},
                                           FaultCase{"FileCreationWithWriters", FaultPoint::kOpenFile, nullptr, 16},
                                           FaultCase{"WriteWithWriters", FaultPoint::kWrite, nullptr, 16},
                                           FaultCase{"WorkerThreadStartWithWriters", FaultPoint::kStartThread, nullptr, 16}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });
#else
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FaultInjectionTest);

// Where a refused heap request was made, by its number among a clean run's requests.
enum class HeapPhase {
  kMainBeforeWorker,  // the main thread, before the worker runs
  kWorker,            // the worker thread
  kMainAfterWorker,   // the main thread, after the join and before the installer's launch
  kAfterLaunch,       // the main thread, once the installer has started
};

const char* PhaseName(HeapPhase phase) {
  switch (phase) {
    case HeapPhase::kMainBeforeWorker: return "main thread before the worker";
    case HeapPhase::kWorker: return "worker";
    case HeapPhase::kMainAfterWorker: return "main thread after the worker";
    case HeapPhase::kAfterLaunch: return "after the launch";
  }
  return "?";
}

// What a run in a process of its own showed.
struct HeapRun {
  int exitCode;          // the process's exit code
  bool returned;         // RunBootstrap returned (else a dead end ended the process)
  int descriptorsLeft;   // descriptors the run left open, when it returned
  std::uint64_t calls;   // heap requests counted, when it returned
  FaultCallSpan worker;  // where the worker's requests lie among them
  std::uint64_t atLaunch;  // requests counted when the installer was running; 0: it never ran
  std::string log;       // the boot log
  std::string boxes;     // the boxes, one line each
  std::string journal;   // what the run showed, in order (user_interface_posix.h)
  std::string record;    // what the installer saw; empty when it did not run
  bool treeLeft;         // a runtime directory is left in the temporary directory
};

// While the installer runs, the main thread waits for it: the count of heap requests then is
// the count at the launch. Made with system calls alone, so this thread requests nothing.
struct LaunchWatch {
  const char* record;   // the installer's record: it exists once the installer runs
  const char* release;  // made when the count is taken, so the installer goes on
  std::uint64_t count;  // the count, or 0 when the installer never ran
  std::atomic<bool> stop{false};
};

void* WatchTheLaunch(void* raw) {
  auto* watch = static_cast<LaunchWatch*>(raw);
  while (!watch->stop.load()) {
    if (access(watch->record, F_OK) == 0) {
      watch->count = FaultCalls(FaultPoint::kHeapRequest);
      close(open(watch->release, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      return nullptr;
    }
    usleep(1000);
  }
  return nullptr;
}

class HeapFaultTest : public FaultInjectionTest {
 protected:
  // One run through the entry point in a child process, with heap request `nth` refused (every
  // request from `nth` on, when `persistent`); 0: none refused.
  HeapRun RunInChild(std::uint64_t nth, bool persistent) {
    std::string tag = Tag(nth, persistent);
    return RunInChildIn(sandbox_ / ("run-" + tag), tag, nth, persistent);
  }

  // RunInChild in the temporary directory `temp`; `tag` names the run's files.
  HeapRun RunInChildIn(const fs::path& temp, const std::string& tag, std::uint64_t nth, bool persistent) {
    fs::create_directory(temp);
    setenv("TMPDIR", temp.c_str(), 1);
    fs::path record = sandbox_ / ("record-" + tag);
    fs::path release = sandbox_ / ("release-" + tag);
    fs::path result = sandbox_ / ("result-" + tag);
    fs::path journal = sandbox_ / ("journal-" + tag);
    fs::path boxes = sandbox_ / ("boxes-" + tag);
    setenv("QUILLMAR_TEST_REPORT", record.c_str(), 1);
    setenv("QUILLMAR_TEST_WAIT_FOR", release.c_str(), 1);
    setenv("QUILLMAR_TEST_EXIT_CODE", "42", 1);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
      int journalFile = open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      int boxesFile = open(boxes.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      dup2(boxesFile, 2);
      SetInterfaceJournalForTesting(journalFile);
      LaunchWatch watch;
      std::string recordPath = record.string(), releasePath = release.string();
      watch.record = recordPath.c_str();
      watch.release = releasePath.c_str();
      watch.count = 0;
      int before = OpenDescriptors();
      pthread_t watcher;
      pthread_create(&watcher, nullptr, WatchTheLaunch, &watch);
      if (nth == 0) {
        ArmFault(FaultPoint::kHeapRequest, UINT64_MAX);
      } else if (persistent) {
        ArmFaultFrom(FaultPoint::kHeapRequest, nth);
      } else {
        ArmFault(FaultPoint::kHeapRequest, nth);
      }
      int code = RunBootstrap(ModuleHandle());
      std::uint64_t calls = FaultCalls(FaultPoint::kHeapRequest);
      FaultCallSpan worker = FaultCallsOffArmingThread(FaultPoint::kHeapRequest);
      DisarmAllFaults();
      watch.stop = true;
      pthread_join(watcher, nullptr);
      int left = OpenDescriptors() - before;
      std::ofstream(result) << left << ' ' << calls << ' ' << worker.first << ' ' << worker.last << ' '
                            << watch.count;
      _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    HeapRun run{};
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream values(ReadFile(result));
    run.returned = static_cast<bool>(values >> run.descriptorsLeft >> run.calls >> run.worker.first >>
                                     run.worker.last >> run.atLaunch);
    run.log = ReadFile(temp / "quillmar_bootstrap.log");
    run.boxes = ReadFile(boxes);
    run.journal = ReadFile(journal);
    run.record = fs::exists(record) ? ReadFile(record) : "";
    run.treeLeft = TreeIn(temp);
    return run;
  }

  static bool TreeIn(const fs::path& temp) {
    for (const auto& item : fs::directory_iterator(temp)) {
      if (item.path().filename().string().rfind("QuillmarInstaller_Runtime", 0) == 0) return true;
    }
    return false;
  }

  // A clean run in the same temporary directory leaves no tree: what a dead end left goes then.
  // The names of one run's files: of one length for every run, as the number of requests a run
  // makes depends on the lengths of its paths.
  static std::string Tag(std::uint64_t nth, bool persistent) {
    std::string digits = std::to_string(nth);
    return std::string(6 - digits.size(), '0') + digits + (persistent ? "p" : "s");
  }

  void ExpectALaterRunRemovesTheTree(std::uint64_t nth, bool persistent) {
    std::string tag = Tag(nth, persistent);
    HeapRun later = RunInChildIn(sandbox_ / ("run-" + tag), tag + "-later", 0, false);
    EXPECT_EQ(later.exitCode, 42);
    EXPECT_FALSE(later.treeLeft) << "a later run left the tree";
  }

  // Checks a run whose refused request lay in `phase` against the clean run.
  void ExpectOutcome(HeapPhase phase, const HeapRun& run, const HeapRun& clean, std::uint64_t nth, bool persistent) {
    SCOPED_TRACE(std::string(PhaseName(phase)) + ", log:\n" + run.log + "journal:\n" + run.journal);
    const std::string outOfMemory = "[error] out of memory\r\n";
    if (phase == HeapPhase::kAfterLaunch) {
      // The installer's own exit code, its tree removed, the log of a whole run.
      EXPECT_EQ(run.exitCode, 42);
      EXPECT_TRUE(run.returned);
      EXPECT_EQ(run.log, clean.log);
      EXPECT_EQ(run.boxes, "");
      EXPECT_EQ(run.journal, "posted\nsplash destroyed\n");
      EXPECT_FALSE(run.treeLeft);
      EXPECT_EQ(run.descriptorsLeft, clean.descriptorsLeft);
      return;
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.boxes, test::kUnpackFailureBox);
    EXPECT_EQ(run.record, "") << "the installer ran after a failed unpack";
    EXPECT_EQ(run.log.find("[error]"), run.log.rfind("[error]"));
    if (phase == HeapPhase::kWorker) {
      // The worker wrote its line, posted its one completion message and ended; the main
      // thread took the unpack-failure path: splash gone, box, tree removed.
      EXPECT_TRUE(run.returned);
      EXPECT_EQ(run.journal, "posted\nsplash destroyed\nbox\n");
      EXPECT_GE(run.log.size(), outOfMemory.size());
      EXPECT_EQ(run.log.substr(run.log.size() - outOfMemory.size()), outOfMemory);
      EXPECT_FALSE(run.treeLeft);
      EXPECT_EQ(run.descriptorsLeft, clean.descriptorsLeft) << "a file was left open";
      return;
    }
    // The main thread's dead end before the launch: the splash goes before the box, the line
    // (when the log is open by then) and exit code 1; the tree goes with a later run.
    EXPECT_FALSE(run.returned) << "the run went on after a refused request";
    if (phase == HeapPhase::kMainAfterWorker) {
      EXPECT_EQ(run.journal, "posted\nsplash destroyed\nbox\n");
      EXPECT_EQ(run.log, LogOf({kBootLogFirstLine, kLogPackageLoaded,
                                kLogInflateOk, kLogExtractOk, kLogOutOfMemory}));
    } else {
      EXPECT_TRUE(run.journal == "splash destroyed\nbox\n" || run.journal == "box\n") << run.journal;
      EXPECT_TRUE(run.log.empty() || run.log == LogOf({kBootLogFirstLine,
                                                       kLogOutOfMemory}));
    }
    ExpectALaterRunRemovesTheTree(nth, persistent);
  }

  HeapPhase PhaseOf(std::uint64_t nth, const HeapRun& clean) {
    if (nth > clean.atLaunch) return HeapPhase::kAfterLaunch;
    if (nth < clean.worker.first) return HeapPhase::kMainBeforeWorker;
    if (nth <= clean.worker.last) return HeapPhase::kWorker;
    return HeapPhase::kMainAfterWorker;
  }

  static std::string LogOf(const std::vector<std::string>& lines) {
    std::string log;
    for (const std::string& line : lines) log += line + "\r\n";
    return log;
  }
};

TEST_P(HeapFaultTest, EveryRefusedRequestOfAWholeRunEndsByItsPhase) {
  HeapRun clean = RunInChild(0, false);
  ASSERT_EQ(clean.exitCode, 42) << clean.log << clean.boxes;
  ASSERT_TRUE(clean.returned);
  ASSERT_GT(clean.worker.first, 1u);
  ASSERT_GT(clean.atLaunch, clean.worker.last);
  // Nothing after the installer's launch asks the heap for memory.
  EXPECT_EQ(clean.calls, clean.atLaunch);
  int byPhase[4] = {};
  for (std::uint64_t nth = 1; nth <= clean.calls; ++nth) {
    SCOPED_TRACE("request " + std::to_string(nth) + " of " + std::to_string(clean.calls) + " refused");
    HeapPhase phase = PhaseOf(nth, clean);
    ++byPhase[static_cast<int>(phase)];
    ExpectOutcome(phase, RunInChild(nth, false), clean, nth, false);
  }
  EXPECT_GT(byPhase[static_cast<int>(HeapPhase::kMainBeforeWorker)], 0);
  EXPECT_GT(byPhase[static_cast<int>(HeapPhase::kWorker)], 0);
  EXPECT_GT(byPhase[static_cast<int>(HeapPhase::kMainAfterWorker)], 0);
  std::printf("%llu heap requests: %d before the worker, %d in the worker, %d after it, none after the launch\n",
              static_cast<unsigned long long>(clean.calls), byPhase[0], byPhase[1], byPhase[2]);
}

TEST_P(HeapFaultTest, HeapThatRunsOutForGoodEndsByThePhaseOfItsFirstRefusal) {
  // Every request from the Nth on is refused, so the dead ends and the failure paths after
  // them must do without the heap too; from the launch on the run still ends as a whole run.
  HeapRun clean = RunInChild(0, false);
  ASSERT_EQ(clean.exitCode, 42);
  for (std::uint64_t nth = 1; nth <= clean.atLaunch + 1; ++nth) {
    SCOPED_TRACE("every request from " + std::to_string(nth) + " on refused");
    ExpectOutcome(PhaseOf(nth, clean), RunInChild(nth, true), clean, nth, true);
  }
}
INSTANTIATE_TEST_SUITE_P(Writers, HeapFaultTest,
                         ::testing::Values(FaultCase{"HeapRequest", FaultPoint::kHeapRequest, kLogOutOfMemory, 1},
                                           FaultCase{"HeapRequestWithWriters", FaultPoint::kHeapRequest,
                                                     kLogOutOfMemory, 16}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace quillmar

#ifdef QUILLMAR_HEAP_FAULTS
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

#endif
