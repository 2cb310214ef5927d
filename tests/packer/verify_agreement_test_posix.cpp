// The worker and the packer's --verify reach one verdict on every kind of damage: the worker's
// log names the step at which the packer says the bootstrap stops. Shown on the host layer,
// where a test can give the bootstrap any package resource.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bootstrap/driver.h"
#include "package/package_format.h"
#include "bootstrap/unpack_worker.h"
#include "platform/process_arguments_posix.h"
#include "platform/resource_table_posix.h"
#include "platform/user_interface.h"
#include "tests/archive/ustar_writer.h"
#include "tests/bootstrap/host_run.h"
#include "tests/bootstrap/test_package.h"
#include "tests/packer/damaged_packages.h"
#include "tools/cli/pack_command.h"

namespace quillmar {
namespace {

using test::DamagedPackage;
using test::RefusalStep;

std::string LogFor(RefusalStep step) {
  std::string log = "[boot] Quillmar single-file bootstrap start\r\n";
  if (step == RefusalStep::kHeader) return log + "[error] bad package header\r\n";
  log += "[boot] package loaded\r\n";
  if (step == RefusalStep::kInflate) return log + "[error] inflate failed\r\n";
  log += "[boot] inflate ok\r\n";
  return log + (step == RefusalStep::kArchive ? "[error] tar extract failed\r\n" : "[boot] extract ok\r\n");
}

class VerifyAgreementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = test::MakeRunTemp("agreement");
    char program[] = "bootstrap";
    char* argv[] = {program, nullptr};
    SetPosixArguments(1, argv);
  }
  void TearDown() override {
    SetDataResourceForTesting(kPackageResourceId, nullptr, 0, false);
    test::RemoveRunTemp(temp_);
  }
  std::filesystem::path temp_;
};

class VerifyAgreementTable : public VerifyAgreementTest, public ::testing::WithParamInterface<DamagedPackage> {};

TEST_P(VerifyAgreementTable, WorkerStopsWhereThePackerSaysItWould) {
  const DamagedPackage& c = GetParam();
  const std::filesystem::path file = temp_.string() + ".bin";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                              static_cast<std::streamsize>(c.bytes.size()));
  ::testing::internal::CaptureStderr();
  const int verdict = RunPackCommand({"quillmar-pack", "--verify", file});
  ::testing::internal::GetCapturedStderr();
  std::filesystem::remove(file);

  SetDataResourceForTesting(kPackageResourceId, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), true);
  ::testing::internal::CaptureStderr();
  const int code = RunBootstrap(ModuleHandle());
  ::testing::internal::GetCapturedStderr();
  std::ifstream in(temp_ / "quillmar_bootstrap.log", std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();

  EXPECT_EQ(verdict, c.step == RefusalStep::kNone ? 0 : 1);
  // The sound package unpacks; its installer is a stand-in that cannot be started (exit 2).
  EXPECT_EQ(code, c.step == RefusalStep::kNone ? 2 : 1);
  EXPECT_EQ(log.str().rfind(LogFor(c.step), 0), 0u) << log.str();
}

// The worker walks the whole archive before it writes: a member refused late in the archive
// leaves the runtime directory as it was, not with the members before it written.
TEST_F(VerifyAgreementTest, ArchiveRefusedLateWritesNothing) {
  std::string tar;
  test::AppendEntry(&tar, "QuillmarInstaller.exe", "MZ");
  test::AppendEntry(&tar, "first.txt", "written by an extraction that checks as it goes");
  test::AppendEntry(&tar, "aux.txt", "a device");
  test::AppendEndMarker(&tar);
  const std::vector<std::uint8_t> package = test::BuildTestPackage(std::vector<std::uint8_t>(tar.begin(), tar.end()));
  SetDataResourceForTesting(kPackageResourceId, package.data(), static_cast<std::uint32_t>(package.size()), true);
  const std::filesystem::path runtime = temp_ / "runtime";
  std::filesystem::create_directory(runtime);
  ModuleHandle module;
  WindowHandle splash;
  std::atomic<std::int32_t> progress{0};
  const WideString runtimeDirectory = runtime.u16string();
  std::atomic<bool> succeeded{false};
  WorkerContext context{module, splash, progress, runtimeDirectory, succeeded, PrepareMessageQueue()};
  UnpackWorker(context);
  PumpMessagesUntil(kUnpackDoneMessage);
  EXPECT_FALSE(succeeded.load());
  EXPECT_EQ(progress.load(), 5);
  EXPECT_TRUE(std::filesystem::is_empty(runtime));
}

INSTANTIATE_TEST_SUITE_P(Damage, VerifyAgreementTable, ::testing::ValuesIn(test::DamagedPackages()),
                         [](const ::testing::TestParamInfo<DamagedPackage>& info) { return info.param.label; });

}  // namespace
}  // namespace quillmar
