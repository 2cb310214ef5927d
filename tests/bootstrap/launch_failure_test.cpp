// The launch rules in whole runs on the host layer: temporary directories from 200 to 260
// characters, command lines at CreateProcessW's limit, and a wait or exit-code query that
// fails. Wine shows the long paths only up to what its own calls survive; the rule itself is
// proven here, for every length.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/boot_log_lines.h"
#include "bootstrap/driver.h"
#include "package/package_header.h"
#include "platform/fault_injection_posix.h"
#include "platform/posix_path.h"
#include "platform/process_arguments_posix.h"
#include "platform/resource_table_posix.h"
#include "platform/system_limits.h"
#include "tests/bootstrap/host_run.h"
#include "tests/bootstrap/test_package.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

using test::kUnpackFailureBox;
using test::LogOf;
using test::ReadFile;
const std::string kTooLongBox = test::LaunchFailureBox(206);
constexpr size_t kRuntimeName = sizeof("QuillmarInstaller_Runtime") - 1;
constexpr size_t kInstallerName = sizeof("\\QuillmarInstaller.exe") - 1;
constexpr size_t kLogName = sizeof("quillmar_bootstrap.log") - 1;

std::string FullRunLog() {
  return LogOf({kBootLogFirstLine, kLogPackageLoaded, kLogInflateOk, kLogExtractOk, kLogCoreLaunched,
                kLogCoreExited});
}

class LaunchFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillmar-launch-XXXXXX";
    sandbox_ = mkdtemp(pattern);
    DisarmAllFaults();
    SetArguments({});
    std::vector<test::TestEntry> entries = {{"QuillmarInstaller.exe", '0', ReadFile(QUILLMAR_TEST_INSTALLER)}};
    package_ = test::BuildTestPackage(test::BuildTestTar(entries));
    SetDataResourceForTesting(kPackageResourceId, package_.data(), static_cast<std::uint32_t>(package_.size()), true);
    record_ = sandbox_.string() + ".record";
    setenv("QUILLMAR_TEST_REPORT", record_.c_str(), 1);
    setenv("QUILLMAR_TEST_EXIT_CODE", "42", 1);
    UseTemp(sandbox_);
  }
  void TearDown() override {
    DisarmAllFaults();
    SetDataResourceForTesting(kPackageResourceId, nullptr, 0, false);
    fs::remove_all(sandbox_);
    fs::remove(record_);
  }

  void SetArguments(const std::vector<std::string>& tail) {
    arguments_ = {"bootstrap"};
    arguments_.insert(arguments_.end(), tail.begin(), tail.end());
    argv_.clear();
    for (std::string& argument : arguments_) argv_.push_back(argument.data());
    argv_.push_back(nullptr);
    SetPosixArguments(static_cast<int>(arguments_.size()), argv_.data());
  }

  void UseTemp(const fs::path& temp) {
    temp_ = temp;
    setenv("TMPDIR", temp.c_str(), 1);
  }

  // A temporary directory whose path, as the bootstrap sees it (without its final separator),
  // has exactly `length` characters.
  fs::path TempOfLength(size_t length) {
    fs::path path = sandbox_;
    // Components of at most 100 characters, each after a separator; the last one never empty.
    size_t remaining = length - FromNativePath(path.string()).size();
    while (remaining > 0) {
      size_t part = remaining <= 101 ? remaining - 1 : std::min<size_t>(100, remaining - 3);
      path /= std::string(part, 'l');
      remaining -= part + 1;
    }
    fs::create_directories(path);
    EXPECT_EQ(FromNativePath(path.string()).size(), length);
    return path;
  }

  int Run() {
    fs::remove(record_);
    return test::RunBootstrapCatchingBoxes(&boxes_);
  }

  std::string Log() const { return ReadFile(temp_ / "quillmar_bootstrap.log"); }

  std::vector<std::string> Leftovers() const { return test::LeftoversBesideTheLog(temp_); }

  fs::path sandbox_;
  fs::path temp_;
  std::string record_;
  std::vector<std::uint8_t> package_;
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  std::string boxes_;
};

// Each length either runs to its end, or fails before anything is unpacked: the launch-failure
// box when the installer could not be started from there, the unpack-failure box when the
// temporary directory itself does not fit. Nothing is left behind in any case.
TEST_F(LaunchFailureTest, EveryTemporaryDirectoryLengthFrom200To260WorksOrFailsWithItsBox) {
  for (size_t length = 200; length <= 260; ++length) {
    SCOPED_TRACE("temporary directory of " + std::to_string(length) + " characters");
    fs::path temp = TempOfLength(length);
    UseTemp(temp);
    int code = Run();
    size_t withSeparator = length + 1;
    bool logFits = withSeparator + kLogName < kMaxPath;
    if (withSeparator >= kMaxPath) {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(boxes_, kUnpackFailureBox);
    } else if (withSeparator + kRuntimeName + kInstallerName >= kMaxPath) {
      EXPECT_EQ(code, 2);
      EXPECT_EQ(boxes_, kTooLongBox);
      EXPECT_FALSE(fs::exists(record_)) << "the installer ran";
      EXPECT_EQ(Log(), logFits ? LogOf({kBootLogFirstLine, "[error] launch failed (error 206)"}) : "");
    } else {
      EXPECT_EQ(code, 42);
      EXPECT_EQ(boxes_, "");
      EXPECT_EQ(Log(), FullRunLog());
    }
    EXPECT_TRUE(Leftovers().empty());
    for (const auto& item : fs::directory_iterator(sandbox_)) fs::remove_all(item.path());
  }
}

// The installer's command line is its quoted path, a blank and the tail: one unit more than
// CreateProcessW takes is refused, not cut.
TEST_F(LaunchFailureTest, CommandLineAtTheLimitRunsAndOneUnitMoreIsRefused) {
  size_t installerPath = FromNativePath(sandbox_.string()).size() + 1 + kRuntimeName + kInstallerName;
  size_t fittingTail = kCommandLineLimit - 1 - (installerPath + 3);
  SetArguments({std::string(fittingTail, 'a')});
  EXPECT_EQ(Run(), 42);
  std::string record = ReadFile(record_);
  EXPECT_NE(record.find(std::string(fittingTail, 'a') + "\n"), std::string::npos) << "the tail was cut";

  SetArguments({std::string(fittingTail + 1, 'a')});
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(boxes_, kTooLongBox);
  EXPECT_FALSE(fs::exists(record_)) << "the installer ran";
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, "[error] launch failed (error 206)"}));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(LaunchFailureTest, FailedWaitEndsWithItsOwnCodeAndKeepsTheTreeOfAnInstallerThatMayRun) {
  ArmFault(FaultPoint::kWaitForChild, 1);
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(boxes_, "");
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogPackageLoaded, kLogInflateOk, kLogExtractOk,
                          kLogCoreLaunched, kLogInstallerWaitFailed}));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"QuillmarInstaller_Runtime"});
}

TEST_F(LaunchFailureTest, UnknownExitCodeEndsWithItsOwnCodeNeverZero) {
  setenv("QUILLMAR_TEST_EXIT_CODE", "0", 1);
  ArmFault(FaultPoint::kChildExitCode, 1);
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(boxes_, "");
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, kLogPackageLoaded, kLogInflateOk, kLogExtractOk,
                          kLogCoreLaunched, kLogCoreExited, kLogInstallerExitCodeUnknown}));
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
}  // namespace quillmar
