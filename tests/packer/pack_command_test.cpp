// The packer's command line: exit codes, messages, and no output file unless it was finished.
#include "tools/pack_command.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/packer/temp_tree.h"

namespace quillmar {
namespace {

class PackCommandTest : public ::testing::Test {
 protected:
  // Runs the command and keeps what it printed on standard error.
  int Run(std::vector<std::filesystem::path> arguments) {
    arguments.insert(arguments.begin(), tree_.root / "bin" / "quillmar-pack");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int code = RunPackCommand(arguments);
    errors_ = ::testing::internal::GetCapturedStderr();
    output_ = ::testing::internal::GetCapturedStdout();
    return code;
  }

  TempTree tree_;
  std::string errors_;
  std::string output_;
};

TEST_F(PackCommandTest, WrongCommandLinesShowTheUsage) {
  for (const std::vector<std::filesystem::path>& arguments :
       {std::vector<std::filesystem::path>{}, {"dir"}, {"dir", "-o"}, {"dir", "--bogus", "-o", "x.exe"},
        {"a", "b", "-o", "x.exe"}, {"dir", "--package-only", "p.bin", "--require-admin"}}) {
    EXPECT_EQ(Run(arguments), 2);
    EXPECT_NE(errors_.find("usage: quillmar-pack RUNTIME_DIR -o OUT.exe"), std::string::npos) << errors_;
    EXPECT_EQ(output_, "");
  }
}

TEST_F(PackCommandTest, RefusedTreeListsEveryReasonAndWritesNothing) {
  tree_.Write("runtime/setup.exe", "MZ");
  tree_.Write("runtime/aux.dll", "MZ");
  const std::filesystem::path output = tree_.root / "out.bin";
  EXPECT_EQ(Run({tree_.root / "runtime", "--package-only", output}), 1);
  EXPECT_NE(errors_.find("cannot be packed; the bootstrap could not unpack it faithfully"), std::string::npos) << errors_;
  if (std::filesystem::is_regular_file(tree_.At("runtime/aux.dll"))) {
    EXPECT_NE(errors_.find("\"aux.dll\": cannot be unpacked on Windows"), std::string::npos) << errors_;
  }
  EXPECT_NE(errors_.find("no regular file \"QuillmarInstaller.exe\" at its root"), std::string::npos) << errors_;
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(PackCommandTest, MissingStubIsNamedWithEveryPlaceLookedAt) {
  tree_.Write("runtime/QuillmarInstaller.exe", "MZ");
  EXPECT_EQ(Run({tree_.root / "runtime", "-o", tree_.root / "Setup.exe"}), 1);
  EXPECT_NE(errors_.find("no quillmar-bootstrap.exe found; looked at:"), std::string::npos) << errors_;
  for (const std::filesystem::path& candidate : DefaultStubCandidates(tree_.root / "bin" / "quillmar-pack")) {
    EXPECT_NE(errors_.find(std::string(reinterpret_cast<const char*>(candidate.lexically_normal().u8string().c_str()))),
              std::string::npos)
        << errors_;
  }
  EXPECT_FALSE(std::filesystem::exists(tree_.root / "Setup.exe"));

  const std::filesystem::path given = tree_.root / "no-such-stub.exe";
  EXPECT_EQ(Run({tree_.root / "runtime", "-o", tree_.root / "Setup.exe", "--stub", given}), 1);
  EXPECT_NE(errors_.find("cannot read the stub " + given.string() + ": "), std::string::npos) << errors_;
}

// The stub is found where the installed layout and the build tree put it.
TEST_F(PackCommandTest, DefaultStubPlaces) {
  const std::vector<std::filesystem::path> candidates = DefaultStubCandidates("/opt/q/bin/quillmar-pack");
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0].lexically_normal(), std::filesystem::path("/opt/q/bin/quillmar-bootstrap.exe"));
  EXPECT_EQ(candidates[1].lexically_normal(), std::filesystem::path("/opt/q/share/quillmar/quillmar-bootstrap.exe"));
  EXPECT_EQ(DefaultStubCandidates("/src/build/release/tools/quillmar-pack")[2].lexically_normal(),
            std::filesystem::path("/src/build/windows/bootstrap/quillmar-bootstrap.exe"));
}

TEST_F(PackCommandTest, StubThatIsNoExeIsRefusedAndNothingIsLeft) {
  tree_.Write("runtime/QuillmarInstaller.exe", "MZ");
  tree_.Write("stub.exe", "not an exe at all");
  EXPECT_EQ(Run({tree_.root / "runtime", "-o", tree_.root / "Setup.exe", "--stub", tree_.root / "stub.exe"}), 1);
  EXPECT_NE(errors_.find("the stub " + (tree_.root / "stub.exe").string() + " cannot be used: it is not a Windows executable"),
            std::string::npos)
      << errors_;
  EXPECT_FALSE(std::filesystem::exists(tree_.root / "Setup.exe"));
  EXPECT_FALSE(std::filesystem::exists(tree_.root / "Setup.exe.partial"));
}

TEST_F(PackCommandTest, PackageOnlyWritesThePackageAndASummary) {
  tree_.Write("runtime/QuillmarInstaller.exe", std::string(10000, 'x'));
  tree_.Write("runtime/数据/a.txt", "abc");
  const std::filesystem::path output = tree_.root / "out.bin";
  ASSERT_EQ(Run({tree_.root / "runtime", "--package-only", output}), 0) << errors_;
  std::ifstream file(output, std::ios::binary);
  char magic[4] = {};
  file.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "QMBK");
  EXPECT_NE(output_.find("packed 2 files, 1 directories into " + output.string()), std::string::npos) << output_;
  EXPECT_EQ(errors_, "");
}

}  // namespace
}  // namespace quillmar
