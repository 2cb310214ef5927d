// The whole run through the host layer: package resource to exit code, log and disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/boot_log_lines.h"
#include "platform/tree_removal.h"
#include "bootstrap/driver.h"
#include "package/package_header.h"
#include "platform/directory_lock.h"
#include "platform/elevation_posix.h"
#include "platform/fault_injection_posix.h"
#include "platform/posix_path.h"
#include "platform/process_arguments_posix.h"
#include "platform/process_info.h"
#include "platform/resource_table_posix.h"
#include "tests/bootstrap/host_run.h"
#include "tests/bootstrap/test_package.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using test::BuildTestPackage;
using test::BuildTestTar;
using test::TestEntry;

using test::kUnpackFailureBox;
using test::LogOf;
using test::ReadFile;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = test::MakeRunTemp("driver");
    DisarmAllFaults();
    SetElevatedForTesting(false);
    unsetenv("QUILLMAR_TEST_SLEEP_MS");
    unsetenv("QUILLMAR_TEST_DONE");
    unsetenv("QUILLMAR_TEST_WAIT_FOR");
    char program[] = "bootstrap";
    char* argv[] = {program, nullptr};
    SetPosixArguments(1, argv);
  }
  void TearDown() override {
    SetDataResourceForTesting(kPackageResourceId, nullptr, 0, false);
    DisarmAllFaults();
    SetElevatedForTesting(false);
    test::RemoveRunTemp(temp_);
  }

  // Keeps the bytes in the fixture before registering them, so they outlive a temporary argument
  // and stay valid through Run(). A second call replaces the package.
  void Embed(const std::vector<std::uint8_t>& package) {
    package_ = package;
    SetDataResourceForTesting(kPackageResourceId, package_.data(), static_cast<std::uint32_t>(package_.size()), true);
  }

  // Runs the bootstrap; returns its exit code and keeps what it printed as boxes.
  int Run() {
    return test::RunBootstrapCatchingBoxes(&boxes_);
  }

  std::string Log() const { return ReadFile(temp_ / "quillmar_bootstrap.log"); }

  // The common log is not listed, while per-run logs are, as the exact lists in the tests below
  // show.
  std::vector<std::string> Leftovers() const { return test::LeftoversBesideTheLog(temp_); }

  // Besides building the package, this sets the environment that the test installer inherits:
  // where to write its record and which code to exit with. The last call before Run() therefore
  // decides both. The record goes outside temp_, so it survives the tree's removal and never
  // counts as a leftover.
  std::vector<std::uint8_t> InstallerPackage(int exitCode, std::vector<TestEntry> extra = {}) {
    std::vector<TestEntry> entries = {{"QuillmarInstaller.exe", '0', ReadFile(QUILLMAR_TEST_INSTALLER)}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    setenv("QUILLMAR_TEST_REPORT", (temp_.string() + ".record").c_str(), 1);
    setenv("QUILLMAR_TEST_EXIT_CODE", std::to_string(exitCode).c_str(), 1);
    return BuildTestPackage(BuildTestTar(entries));
  }

  std::string Record() const { return ReadFile(temp_.string() + ".record"); }

  fs::path temp_;                      // the run's temporary directory
  std::vector<std::uint8_t> package_;  // the package resource
  std::string boxes_;                  // message boxes, one line each
};

TEST_F(DriverTest, NoPackageFailsWithTheBoxAndLeavesNoTree) {
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogPackageResourceMissing}));
  EXPECT_EQ(boxes_, kUnpackFailureBox);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DriverTest, RejectedHeaderAndShortStreamAreToldApartInTheLog) {
  Embed({'Q', 'M', 'B', 'K', 0, 0});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogBadPackageHeader}));

  Embed({'Q', 'M', 'B', 'K', 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x9C, 3, 0, 0});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogPackageLoaded,
                          kLogInflateFailed}));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DriverTest, CompressedLengthBeyondTheResourceIsAnInflateFailure) {
  std::vector<std::uint8_t> package = BuildTestPackage(BuildTestTar({{"a.txt", '0', "abc"}}));
  package[4] = static_cast<std::uint8_t>(package[4] + 1);  // one byte more than the resource holds
  Embed(package);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogPackageLoaded,
                          kLogInflateFailed}));
}

TEST_F(DriverTest, OutputBufferThatCannotBeHadIsAnInflateFailure) {
  Embed(InstallerPackage(0));
  // The tree removal takes its storage from the same zeroed pages, once per process: a first
  // removal takes it, so the refused call is the output buffer's.
  RemoveTree(FromNativePath((temp_ / "nothing").string()));
  ArmFault(FaultPoint::kAllocate, 1);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogPackageLoaded,
                          kLogInflateFailed}));
  EXPECT_EQ(boxes_, kUnpackFailureBox);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DriverTest, WorkerThatCannotStartTakesTheFailurePath) {
  Embed(InstallerPackage(0));
  ArmFault(FaultPoint::kStartThread, 1);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogWorkerNotStarted}));
  EXPECT_EQ(boxes_, kUnpackFailureBox);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DriverTest, UnknownTemporaryDirectoryTakesTheFailurePath) {
  Embed(InstallerPackage(0));
  // An empty value leaves the run without a directory for its log or tree. The last two checks use
  // relative names, since a path built on an empty directory would land in the current one.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(boxes_, kUnpackFailureBox);
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_FALSE(fs::exists("QuillmarInstaller_Runtime"));
  EXPECT_FALSE(fs::exists("quillmar_bootstrap.log"));
}

TEST_F(DriverTest, FullRunPassesTheExitCodeAndRemovesTheTree) {
  // Host exit codes have 8 bits; the full 32 bits are proven under Wine.
  Embed(InstallerPackage(77, {{"data/readme.txt", '0', "hello"}}));
  EXPECT_EQ(Run(), 77);
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogPackageLoaded,
                          kLogInflateOk, kLogExtractOk, kLogCoreLaunched, kLogCoreExited}));
  EXPECT_EQ(boxes_, "");
  EXPECT_TRUE(Leftovers().empty());
  std::string record = Record();
  EXPECT_NE(record.find("cwd " + temp_.string() + "/QuillmarInstaller_Runtime\n"), std::string::npos) << record;
  EXPECT_NE(record.find("file data/readme.txt 5 "), std::string::npos) << record;
}

TEST_F(DriverTest, StaleTreeUnderTheBaseNameIsRemovedFirst) {
  fs::create_directories(temp_ / "QuillmarInstaller_Runtime" / "old");
  std::ofstream(temp_ / "QuillmarInstaller_Runtime" / "old" / "stale.txt") << "stale";
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  // The installer records the files it finds in its tree, so a stale file that survived the
  // removal would be named here.
  EXPECT_EQ(Record().find("stale.txt"), std::string::npos) << Record();
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DriverTest, FileWithTheBaseNameMakesTheRunUseTheProcessIdName) {
  std::ofstream(temp_ / "QuillmarInstaller_Runtime") << "in the way";
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  // The run shares the test's process, so getpid() gives the very number in the directory's name.
  std::string expected = "cwd " + temp_.string() + "/QuillmarInstaller_Runtime_" + std::to_string(getpid()) + "\n";
  EXPECT_NE(Record().find(expected), std::string::npos) << Record();
  // The blocking file stays, since it is not the run's to remove, while the tree under the
  // process-id name is gone again.
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"QuillmarInstaller_Runtime"});
}

TEST_F(DriverTest, TreeInUseByAnotherRunIsLeftAloneAndTheProcessIdNameIsUsed) {
  fs::create_directories(temp_ / "QuillmarInstaller_Runtime");
  std::ofstream(temp_ / "QuillmarInstaller_Runtime" / "theirs.txt") << "another run's file";
  DirectoryLock theirs = TryLockDirectory(FromNativePath(temp_.string() + "/QuillmarInstaller_Runtime"));
  ASSERT_TRUE(theirs);
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  std::string expected = "cwd " + temp_.string() + "/QuillmarInstaller_Runtime_" + std::to_string(getpid()) + "\n";
  EXPECT_NE(Record().find(expected), std::string::npos) << Record();
  EXPECT_EQ(ReadFile(temp_ / "QuillmarInstaller_Runtime" / "theirs.txt"), "another run's file");
  ReleaseDirectoryLock(theirs);
}

TEST_F(DriverTest, StaleTreeUnderTheProcessIdNameIsRemovedFirst) {
  // A file at the base name forces the run onto its process-id name, where a tree left by an
  // earlier process with the same id is waiting.
  std::ofstream(temp_ / "QuillmarInstaller_Runtime") << "in the way";
  fs::path own = temp_ / ("QuillmarInstaller_Runtime_" + std::to_string(getpid()));
  fs::create_directories(own / "old");
  std::ofstream(own / "old" / "stale.txt") << "from an earlier process with this id";
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Record().find("stale.txt"), std::string::npos) << Record();
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"QuillmarInstaller_Runtime"});
}

TEST_F(DriverTest, LinkAtTheRuntimeNameIsRemovedAsALinkAndItsTargetKept) {
  fs::create_directories(temp_ / "victim");
  std::ofstream(temp_ / "victim" / "important.txt") << "not the bootstrap's";
  fs::create_directory_symlink(temp_ / "victim", temp_ / "QuillmarInstaller_Runtime");
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  // Removing the stale name must unlink the link itself; a removal that followed it would have
  // emptied the victim directory.
  EXPECT_EQ(ReadFile(temp_ / "victim" / "important.txt"), "not the bootstrap's");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"victim"});
}

TEST_F(DriverTest, NoRuntimeDirectoryOfItsOwnTakesTheFailurePath) {
  // Both names are taken by files, so this run can create neither: it unpacks nowhere.
  std::ofstream(temp_ / "QuillmarInstaller_Runtime") << "in the way";
  std::ofstream(temp_ / ("QuillmarInstaller_Runtime_" + std::to_string(getpid()))) << "in the way too";
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(boxes_, kUnpackFailureBox);
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogRuntimeDirectoryNotCreated}));
  EXPECT_EQ(Record(), "");
}

TEST_F(DriverTest, MissingInstallerShowsTheLaunchBoxAndReturnsTwo) {
  // The box carries the code; the log of this path ends with the extraction, as callers read it.
  Embed(BuildTestPackage(BuildTestTar({{"readme.txt", '0', "no installer"}})));
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(boxes_, test::LaunchFailureBox(2));
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogPackageLoaded,
                          kLogInflateOk, kLogExtractOk}));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DriverTest, LogBlockedByADirectoryChangesNothingElse) {
  // A directory cannot be opened for writing, so the run has no log here, yet its exit code must
  // still come through.
  fs::create_directory(temp_ / "quillmar_bootstrap.log");
  Embed(InstallerPackage(7));
  EXPECT_EQ(Run(), 7);
  EXPECT_EQ(boxes_, "");
  EXPECT_TRUE(fs::is_directory(temp_ / "quillmar_bootstrap.log"));
}

TEST_F(DriverTest, LogOfAnEarlierRunIsReplaced) {
  std::ofstream(temp_ / "quillmar_bootstrap.log", std::ios::binary)
      << LogOf({kBootLogFirstLine, kLogPackageLoaded, kLogInflateOk,
                kLogExtractOk, kLogCoreLaunched, kLogCoreExited});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogPackageResourceMissing}));
}

// The log name a run falls back to when another run holds the common log.
std::string PidLogName() { return "quillmar_bootstrap_" + std::to_string(getpid()) + ".log"; }

TEST_F(DriverTest, WhatIsNoEarlierLogIsNeverWrittenThrough) {
  // At the log's name: a link to someone's file, a second name of it, a file of the user's, a
  // FIFO. Each stays as it was; the run goes on without a log.
  struct Planted {
    const char* label;
    void (*plant)(const fs::path& log, const fs::path& victim);
  };
  // The lambdas capture nothing, which lets them convert to the plain function pointer in Planted.
  const Planted cases[] = {
      {"symbolic link", [](const fs::path& log, const fs::path& victim) { fs::create_symlink(victim, log); }},
      {"dangling link", [](const fs::path& log, const fs::path& victim) {
         fs::create_symlink(victim.string() + ".missing", log);
       }},
      {"hard link", [](const fs::path& log, const fs::path& victim) { fs::create_hard_link(victim, log); }},
      {"user's file", [](const fs::path& log, const fs::path&) { std::ofstream(log) << "my notes\n"; }},
      {"fifo", [](const fs::path& log, const fs::path&) { mkfifo(log.c_str(), 0644); }},
  };
  for (const Planted& planted : cases) {
    SCOPED_TRACE(planted.label);
    fs::path victim = temp_.string() + ".victim";
    // The victim starts with the genuine first line, so its content alone would pass for an
    // earlier log. For the links, only the kind of file at the log's name can make the run refuse
    // it.
    std::ofstream(victim) << "[boot] Quillmar single-file bootstrap start\r\nsomeone's file\n";
    planted.plant(temp_ / "quillmar_bootstrap.log", victim);
    // symlink_status does not follow links, so a link replaced by a regular file shows as a
    // changed type. A hard link is a regular file either way; for that case the victim's content
    // is the proof.
    fs::file_status before = fs::symlink_status(temp_ / "quillmar_bootstrap.log");
    Embed(InstallerPackage(9));
    EXPECT_EQ(Run(), 9);
    EXPECT_EQ(ReadFile(victim), "[boot] Quillmar single-file bootstrap start\r\nsomeone's file\n");
    EXPECT_EQ(fs::symlink_status(temp_ / "quillmar_bootstrap.log").type(), before.type());
    // Only this case reads the log's name back: opening the FIFO for reading would wait for a
    // writer.
    if (std::string(planted.label) == "user's file") {
      EXPECT_EQ(Log(), "my notes\n");
    }
    // The process-id name is for a log that another run holds, not for one that is refused, so
    // none may appear.
    EXPECT_FALSE(fs::exists(temp_ / PidLogName()));
    EXPECT_FALSE(fs::exists(temp_ / "QuillmarInstaller_Runtime"));
    // The name has to be free again before the next case plants its own file there.
    fs::remove(temp_ / "quillmar_bootstrap.log");
    fs::remove(victim);
  }
}

TEST_F(DriverTest, LogHeldByAnotherRunGivesThisRunALogOfItsOwn) {
  // Another run writes the common log: it holds it as an open, locked file. This run writes a
  // whole log under its process id and leaves the other one alone.
  std::ofstream(temp_ / "quillmar_bootstrap.log") << "[boot] Quillmar single-file bootstrap start\r\n";
  int other = open((temp_ / "quillmar_bootstrap.log").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  close(other);
  EXPECT_EQ(Log(), "[boot] Quillmar single-file bootstrap start\r\n");
  EXPECT_EQ(ReadFile(temp_ / PidLogName()),
            LogOf({kBootLogFirstLine, kLogPackageLoaded, kLogInflateOk,
                   kLogExtractOk, kLogCoreLaunched, kLogCoreExited}));
}

TEST_F(DriverTest, LinkAtTheProcessIdLogNameIsNotWrittenThrough) {
  // The common log is held by another run and a link stands at this run's own log name: the
  // run goes on without a log, and the link's target keeps its bytes.
  std::ofstream(temp_ / "quillmar_bootstrap.log") << "[boot] Quillmar single-file bootstrap start\r\n";
  int other = open((temp_ / "quillmar_bootstrap.log").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  std::ofstream(temp_.string() + ".victim") << "precious";
  // With the common log locked, the run turns to its process-id name and meets the link there. No
  // third name is tried.
  fs::create_symlink(temp_.string() + ".victim", temp_ / PidLogName());
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  close(other);
  EXPECT_TRUE(fs::is_symlink(temp_ / PidLogName()));
  EXPECT_EQ(ReadFile(temp_.string() + ".victim"), "precious");
  fs::remove(temp_.string() + ".victim");
}

TEST_F(DriverTest, PerRunLogsThatNoRunWritesGoWithALaterRun) {
  // Logs of earlier runs under process-id names go; one that a running bootstrap still writes
  // (it holds it locked), and whatever is no earlier log of one name, stays as it was.
  const std::string earlier = LogOf({kBootLogFirstLine, kLogCoreExited});
  auto plant = [this](const std::string& name, const std::string& content) {
    std::ofstream(temp_ / name, std::ios::binary) << content;
  };
  plant("quillmar_bootstrap_4242.log", earlier);
  plant("quillmar_bootstrap_7.log", "");
  plant("quillmar_bootstrap_4343.log", earlier);
  int held = open((temp_ / "quillmar_bootstrap_4343.log").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  plant("quillmar_bootstrap_55.log", "my notes\n");
  std::ofstream(temp_.string() + ".victim") << earlier;
  fs::create_symlink(temp_.string() + ".victim", temp_ / "quillmar_bootstrap_66.log");
  fs::create_hard_link(temp_.string() + ".victim", temp_ / "quillmar_bootstrap_77.log");
  for (const char* other : {"quillmar_bootstrap_12x.log", "quillmar_bootstrap_.log", "quillmar_bootstrap_8.txt",
                            "quillmar_bootstrap_12345678901.log"}) {
    plant(other, earlier);
  }
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  close(held);
  std::vector<std::string> left = Leftovers();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"quillmar_bootstrap_.log", "quillmar_bootstrap_12345678901.log",
                                            "quillmar_bootstrap_12x.log", "quillmar_bootstrap_4343.log",
                                            "quillmar_bootstrap_55.log", "quillmar_bootstrap_66.log",
                                            "quillmar_bootstrap_77.log", "quillmar_bootstrap_8.txt"}));
  EXPECT_EQ(ReadFile(temp_ / "quillmar_bootstrap_4343.log"), earlier);
  EXPECT_EQ(ReadFile(temp_ / "quillmar_bootstrap_55.log"), "my notes\n");
  EXPECT_TRUE(fs::is_symlink(temp_ / "quillmar_bootstrap_66.log"));
  EXPECT_EQ(ReadFile(temp_.string() + ".victim"), earlier);
  fs::remove(temp_.string() + ".victim");
}

TEST_F(DriverTest, RunWithALogOfItsOwnLeavesOnlyThatOne) {
  // Another run holds the common log; this run writes its own and removes an older per-run log.
  std::ofstream(temp_ / "quillmar_bootstrap.log") << "[boot] Quillmar single-file bootstrap start\r\n";
  int other = open((temp_ / "quillmar_bootstrap.log").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  std::ofstream(temp_ / "quillmar_bootstrap_1.log") << "[boot] Quillmar single-file bootstrap start\r\n";
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  close(other);
  std::vector<std::string> left = Leftovers();
  std::sort(left.begin(), left.end());
  // The run's own log must survive the clean-up that removes quillmar_bootstrap_1.log.
  EXPECT_EQ(left, std::vector<std::string>{PidLogName()});
}

TEST_F(DriverTest, LockTouchesNoFileAtAnyName) {
  // The lock is no file: whatever stands at the names a lock file would have stays as it is,
  // and the run takes the base name.
  std::ofstream(temp_.string() + ".victim") << "precious";
  fs::create_symlink(temp_.string() + ".victim", temp_ / "QuillmarInstaller_Runtime.lock");
  std::ofstream(temp_ / ("QuillmarInstaller_Runtime_" + std::to_string(getpid()) + ".lock")) << "user's";
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  // The base name in the record shows that the entries ending in ".lock" did not make the run
  // believe the tree was in use.
  EXPECT_NE(Record().find("cwd " + temp_.string() + "/QuillmarInstaller_Runtime\n"), std::string::npos);
  EXPECT_EQ(ReadFile(temp_.string() + ".victim"), "precious");
  EXPECT_TRUE(fs::is_symlink(temp_ / "QuillmarInstaller_Runtime.lock"));
  EXPECT_EQ(ReadFile(temp_ / ("QuillmarInstaller_Runtime_" + std::to_string(getpid()) + ".lock")), "user's");
  fs::remove(temp_.string() + ".victim");
}

TEST_F(DriverTest, StaleProcessIdTreesGoUnlessAProcessHoldsThem) {
  std::ofstream(temp_.string() + ".victim") << "precious";
  fs::create_directories(temp_ / "QuillmarInstaller_Runtime_4242" / "deep");
  std::ofstream(temp_ / "QuillmarInstaller_Runtime_4242" / "deep" / "locked.txt") << "read-only";
  fs::permissions(temp_ / "QuillmarInstaller_Runtime_4242" / "deep" / "locked.txt", fs::perms::owner_read);
  fs::create_symlink(temp_.string() + ".victim", temp_ / "QuillmarInstaller_Runtime_4242" / "link");
  fs::create_directories(temp_ / "QuillmarInstaller_Runtime_77");
  std::ofstream(temp_ / "QuillmarInstaller_Runtime_77" / "running.txt") << "an installer still runs here";
  DirectoryLock held = TryLockDirectory(FromNativePath(temp_.string() + "/QuillmarInstaller_Runtime_77"));
  ASSERT_TRUE(held);
  for (const char* other : {"QuillmarInstaller_Runtime_", "QuillmarInstaller_Runtime_12x", "QuillmarInstaller_Runtime_old",
                            "quillmarinstaller_runtime_5"}) {
    fs::create_directory(temp_ / other);
  }
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  ReleaseDirectoryLock(held);
  std::vector<std::string> left = Leftovers();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"QuillmarInstaller_Runtime_", "QuillmarInstaller_Runtime_12x",
                                            "QuillmarInstaller_Runtime_77", "QuillmarInstaller_Runtime_old",
                                            "quillmarinstaller_runtime_5"}));
  EXPECT_EQ(ReadFile(temp_ / "QuillmarInstaller_Runtime_77" / "running.txt"), "an installer still runs here");
  EXPECT_EQ(ReadFile(temp_.string() + ".victim"), "precious");
  fs::remove(temp_.string() + ".victim");
}

TEST_F(DriverTest, ElevatedRunsMakeATreeOnlyTheOwnerCanEnter) {
  // The host's stand-in for the protected DACL is mode 0700; Wine cannot enforce a DACL, so the
  // rule that an elevated run asks for it is proven here.
  mode_t previous = umask(022);
  std::ofstream(temp_ / "QuillmarInstaller_Runtime") << "in the way: the process-id name is protected too";
  // The file at the base name stays through both rounds, so each run makes its tree under the
  // process-id name and removes it again, leaving the second round to create a new one with its
  // own mode.
  for (bool elevated : {false, true}) {
    SCOPED_TRACE(elevated ? "elevated" : "not elevated");
    SetElevatedForTesting(elevated);
    Embed(InstallerPackage(0));
    EXPECT_EQ(Run(), 0);
    // With the umask fixed at 022, an unprotected directory gets 0777 less 022, that is 0755,
    // whatever umask the tests were started with.
    EXPECT_NE(Record().find(elevated ? "access 0700\n" : "access 0755\n"), std::string::npos) << Record();
  }
  // The umask is process-wide, so later tests would inherit the changed one.
  umask(previous);
}

TEST_F(DriverTest, InstallerKeepsTheTreeInUseAfterItsBootstrapWasKilled) {
  // A bootstrap process runs an installer that sleeps; the bootstrap is killed. Its installer
  // still holds the tree's lock, so the next run leaves that tree alone and takes its own name;
  // once the installer has ended, a later run removes the stale tree.
  std::vector<std::uint8_t> first = InstallerPackage(0, {{"first/data.txt", '0', "the first run's"}});
  fs::path packageFile = temp_.string() + ".package";
  std::ofstream(packageFile, std::ios::binary).write(reinterpret_cast<const char*>(first.data()), first.size());
  fs::path done = temp_.string() + ".done";
  fs::path release = temp_.string() + ".release";
  setenv("QUILLMAR_TEST_WAIT_FOR", release.c_str(), 1);
  setenv("QUILLMAR_TEST_CHDIR", "/", 1);
  setenv("QUILLMAR_TEST_DONE", done.c_str(), 1);
  setenv("QUILLMAR_PACKAGE_FILE", packageFile.c_str(), 1);
  pid_t bootstrap = fork();
  if (bootstrap == 0) {
    execl(QUILLMAR_HOST_BOOTSTRAP, QUILLMAR_HOST_BOOTSTRAP, static_cast<char*>(nullptr));
    _exit(127);
  }
  unsetenv("QUILLMAR_PACKAGE_FILE");
  ASSERT_GT(bootstrap, 0);
  for (int i = 0; i < 500 && Record().find("file first/data.txt") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(Record().find("file first/data.txt"), std::string::npos) << "the first installer did not start";
  kill(bootstrap, SIGKILL);
  waitpid(bootstrap, nullptr, 0);

  unsetenv("QUILLMAR_TEST_WAIT_FOR");
  unsetenv("QUILLMAR_TEST_DONE");
  unsetenv("QUILLMAR_TEST_CHDIR");
  Embed(InstallerPackage(5, {{"second.txt", '0', "the second run's"}}));
  EXPECT_EQ(Run(), 5);
  std::string own = "cwd " + temp_.string() + "/QuillmarInstaller_Runtime_" + std::to_string(getpid()) + "\n";
  EXPECT_NE(Record().find(own), std::string::npos) << Record();
  EXPECT_EQ(ReadFile(temp_ / "QuillmarInstaller_Runtime" / "first" / "data.txt"), "the first run's");
  EXPECT_TRUE(fs::exists(temp_ / "QuillmarInstaller_Runtime" / "QuillmarInstaller.exe"));

  std::ofstream(release) << "";
  for (int i = 0; i < 1000 && !fs::exists(done); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(done));
  WideString base = FromNativePath(temp_.string() + "/QuillmarInstaller_Runtime");
  DirectoryLock free;
  for (int i = 0; i < 500 && !(free = TryLockDirectory(base)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(free) << "the lock outlived the installer";
  ReleaseDirectoryLock(free);
  Embed(InstallerPackage(0));
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(Record().find("cwd " + temp_.string() + "/QuillmarInstaller_Runtime\n"), std::string::npos);
  EXPECT_TRUE(Leftovers().empty());
  fs::remove(packageFile);
  fs::remove(done);
  fs::remove(release);
}

}  // namespace
}  // namespace quillmar
