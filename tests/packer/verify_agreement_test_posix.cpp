// The worker and the packer's --verify reach one verdict on every kind of damage: the worker's
// log names the step at which the packer says the bootstrap stops. Shown on the host layer,
// where a test can give the bootstrap any package resource.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bootstrap/driver.h"
#include "bootstrap/package_format.h"
#include "platform/process_arguments_posix.h"
#include "platform/resource_table_posix.h"
#include "tests/packer/damaged_packages.h"
#include "tools/pack_command.h"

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

class VerifyAgreementTest : public ::testing::TestWithParam<DamagedPackage> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillmar-agreement-XXXXXX";
    temp_ = mkdtemp(pattern);
    setenv("TMPDIR", temp_.c_str(), 1);
    char program[] = "bootstrap";
    char* argv[] = {program, nullptr};
    SetPosixArguments(1, argv);
  }
  void TearDown() override {
    SetDataResourceForTesting(kPackageResourceId, nullptr, 0, false);
    std::filesystem::remove_all(temp_);
  }
  std::filesystem::path temp_;
};

TEST_P(VerifyAgreementTest, WorkerStopsWhereThePackerSaysItWould) {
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
  const int code = RunBootstrap(nullptr);
  ::testing::internal::GetCapturedStderr();
  std::ifstream in(temp_ / "quillmar_bootstrap.log", std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();

  EXPECT_EQ(verdict, c.step == RefusalStep::kNone ? 0 : 1);
  // The sound package unpacks; its installer is a stand-in that cannot be started (exit 2).
  EXPECT_EQ(code, c.step == RefusalStep::kNone ? 2 : 1);
  EXPECT_EQ(log.str().rfind(LogFor(c.step), 0), 0u) << log.str();
}

INSTANTIATE_TEST_SUITE_P(Damage, VerifyAgreementTest, ::testing::ValuesIn(test::DamagedPackages()),
                         [](const ::testing::TestParamInfo<DamagedPackage>& info) { return info.param.label; });

}  // namespace
}  // namespace quillmar
