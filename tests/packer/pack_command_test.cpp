// The packer's command line: exit codes, messages, and no output file unless it was finished.
#include "tools/pack_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "tests/archive/ustar_writer.h"
#include "tests/packer/temp_tree.h"
#include "tests/packer/test_exes.h"
#include "tools/manifest_execution_level.h"
#include "tools/package_builder.h"
#include "tools/stub_embedding.h"
#include "tools/zlib_stream.h"

namespace quillmar {
namespace {

using test::ReadBytes;
using test::WithExecutionLevel;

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

namespace quillmar {
namespace {

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> ReadTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::u8string relative = entry.path().lexically_relative(root).generic_u8string();
    const std::string name(relative.begin(), relative.end());
    const std::vector<std::uint8_t> bytes = entry.is_directory() ? std::vector<std::uint8_t>() : ReadBytes(entry.path());
    files[entry.is_directory() ? name + "/" : name] = std::string(bytes.begin(), bytes.end());
  }
  return files;
}

// With the real stub beside the program, where the packer looks for it by default.
class PackWithStubTest : public PackCommandTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::LoadTestStub(&stub_));
    WriteBytes(tree_.root / "bin" / "quillmar-bootstrap.exe", stub_);
    tree_.Write("runtime/QuillmarInstaller.exe", "MZ stand-in");
    tree_.Write("runtime/数据/说明.txt", "你好");
    tree_.MakeDirectory("runtime/empty");
  }

  // The stub with its manifest asking for `level`: an installer exe with a manifest of its own.
  std::vector<std::uint8_t> ExeAskingFor(const std::string& level) {
    EmbedResult result;
    std::string error;
    EXPECT_TRUE(EmbedPackage(stub_, {}, WithExecutionLevel(level), &result, &error)) << error;
    return result.image;
  }

  std::vector<std::uint8_t> stub_;
};

// Each refusal of the stub or the output comes before the tree is even listed (the tree holds
// a refused name, which would be reported otherwise), names the path given and says why, and
// leaves no file behind.
TEST_F(PackWithStubTest, StubAndOutputAreCheckedBeforeAnyWork) {
  tree_.Write("runtime/aux.txt", "device name");
  struct Case {
    std::vector<std::filesystem::path> extra;
    std::filesystem::path output;
    std::string reason;
  };
  const std::filesystem::path foreign = QUILLMAR_TEST_FOREIGN_EXE;
  const std::vector<Case> cases = {
      {{"--stub", foreign}, tree_.root / "a.exe", "the stub " + foreign.string() + " cannot be used: it is not the Quillmar bootstrap stub"},
      {{}, tree_.root / "missing" / "a.exe", "cannot write " + (tree_.root / "missing" / "a.exe").string() + ": "},
      {{}, tree_.root / "runtime" / "a.exe", "lies inside the runtime directory"},
      {{}, tree_.root / "runtime" / "数据" / ".." / "b.exe", "lies inside the runtime directory"},
  };
  for (const Case& c : cases) {
    if (c.extra.size() == 2 && !std::filesystem::exists(c.extra[1])) continue;
    std::vector<std::filesystem::path> arguments = {tree_.root / "runtime", "-o", c.output};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Run(arguments), 1) << errors_;
    EXPECT_NE(errors_.find(c.reason), std::string::npos) << errors_;
    EXPECT_EQ(errors_.find("cannot be packed"), std::string::npos) << errors_;
    EXPECT_FALSE(std::filesystem::exists(c.output));
    std::filesystem::path partial = c.output;
    partial += ".partial";
    EXPECT_FALSE(std::filesystem::exists(partial));
  }
}

TEST_F(PackWithStubTest, EveryRefusalIsNamedAndALongListGoesToAFile) {
  int made = 0;
  for (int i = 0; i < 150; ++i) {
    const std::string name = "runtime/bad" + std::to_string(i) + "|name";
    tree_.Write(name, "x");
    made += std::filesystem::exists(tree_.At(name)) ? 1 : 0;
  }
  if (made != 150) GTEST_SKIP() << "this file system cannot hold names with '|'";
  const std::filesystem::path output = tree_.root / "Setup.exe";
  EXPECT_EQ(Run({tree_.root / "runtime", "-o", output}), 1);
  const std::filesystem::path list = tree_.root / "Setup.exe.refused.txt";
  EXPECT_NE(errors_.find("(150 entries)"), std::string::npos) << errors_;
  EXPECT_NE(errors_.find("all 150 are listed in " + list.string()), std::string::npos) << errors_;
  std::ifstream file(list);
  int lines = 0;
  for (std::string line; std::getline(file, line);) lines += line.find("|name\": ") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 150);
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(PackWithStubTest, WritesAnExecutableSetupThatListsAndExtractsToTheSameTree) {
  const std::filesystem::path setup = tree_.root / "Setup.exe";
  ASSERT_EQ(Run({tree_.root / "runtime", "--output=" + setup.string()}), 0) << errors_;
  EXPECT_NE(output_.find("packed 2 files, 2 directories into " + setup.string()), std::string::npos) << output_;
  if (std::filesystem::path::preferred_separator == '/') {
    const auto permissions = std::filesystem::status(setup).permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::owner_exec);
    EXPECT_EQ(permissions & std::filesystem::perms::others_exec, std::filesystem::perms::others_exec);
  }

  ASSERT_EQ(Run({"--list", setup}), 0) << errors_;
  EXPECT_NE(output_.find("magic QMBK, compressedLength "), std::string::npos) << output_;
  EXPECT_NE(output_.find("Adler-32 matches"), std::string::npos) << output_;
  EXPECT_NE(output_.find("file           11  QuillmarInstaller.exe"), std::string::npos) << output_;
  EXPECT_NE(output_.find("file            6  数据/说明.txt"), std::string::npos) << output_;
  EXPECT_NE(output_.find("dir             0  empty/"), std::string::npos) << output_;

  const std::filesystem::path unpacked = tree_.root / "unpacked";
  ASSERT_EQ(Run({"--extract", setup, unpacked}), 0) << errors_;
  EXPECT_EQ(ReadTree(unpacked), ReadTree(tree_.root / "runtime"));
  EXPECT_EQ(Run({"--extract", setup, unpacked}), 1);
  EXPECT_NE(errors_.find("is not a new or empty directory"), std::string::npos) << errors_;
  EXPECT_EQ(Run({"--list", tree_.root / "bin" / "quillmar-bootstrap.exe"}), 1);
  EXPECT_NE(errors_.find("it has no package"), std::string::npos) << errors_;
}

TEST_F(PackWithStubTest, ListsANameThatNeedsAPaxRecordOnceUnderItsWholeName) {
  std::string longName;
  for (int i = 0; i < 35; ++i) longName += "长";  // 105 bytes: more than a ustar name holds
  tree_.Write("runtime/" + longName + ".txt", "pax\n");
  const std::filesystem::path setup = tree_.root / "Setup.exe";
  ASSERT_EQ(Run({tree_.root / "runtime", "-o", setup}), 0) << errors_;
  ASSERT_EQ(Run({"--list", setup}), 0) << errors_;
  EXPECT_NE(output_.find("file            4  " + longName + ".txt\n"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("PaxHeader"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("other"), std::string::npos) << output_;
}

struct ElevationCase {
  const char* label;
  std::string installerLevel;  // empty: an installer without a manifest
  std::vector<std::filesystem::path> options;
  std::string setupLevel;
  std::string message;  // a part of the notes and summary
};

class PackElevationTest : public PackWithStubTest, public ::testing::WithParamInterface<ElevationCase> {};

TEST_P(PackElevationTest, SetupAsksForWhatTheInstallerNeeds) {
  const ElevationCase& c = GetParam();
  if (!c.installerLevel.empty()) WriteBytes(tree_.At("runtime/QuillmarInstaller.exe"), ExeAskingFor(c.installerLevel));
  const std::filesystem::path setup = tree_.root / "Setup.exe";
  std::vector<std::filesystem::path> arguments = {tree_.root / "runtime", "-o", setup};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  ASSERT_EQ(Run(arguments), 0) << errors_;
  EXPECT_EQ(ImageExecutionLevel(ReadBytes(setup)), c.setupLevel);
  EXPECT_NE(output_.find(c.message), std::string::npos) << output_;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PackElevationTest,
    ::testing::Values(
        ElevationCase{"PlainInstaller", "", {}, "asInvoker", "packed 2 files"},
        ElevationCase{"InstallerAsInvoker", "asInvoker", {}, "asInvoker", "packed 2 files"},
        ElevationCase{"InstallerRequiresAdministrator", "requireAdministrator", {}, "requireAdministrator",
                      "note: the setup asks for requireAdministrator, as QuillmarInstaller.exe's manifest does"},
        ElevationCase{"InstallerHighestAvailable", "highestAvailable", {}, "highestAvailable",
                      "asks for the highest available rights"},
        ElevationCase{"AsInvokerOverrides", "requireAdministrator", {"--as-invoker"}, "asInvoker", "error 740"},
        ElevationCase{"RequireAdminOverrides", "", {"--require-admin"}, "requireAdministrator",
                      ", asks for administrator rights"}),
    [](const ::testing::TestParamInfo<ElevationCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// Help and version on standard output with exit 0; --quiet leaves only errors; progress never
// goes to a standard error that is not a terminal (as here, where it is captured).
TEST_F(PackCommandTest, HelpVersionAndQuiet) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(output_.find("Exit codes: 0 done; 1 "), std::string::npos) << output_;
  EXPECT_EQ(errors_, "");
  EXPECT_EQ(Run({"-h"}), 0);
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(output_.rfind("quillmar-pack ", 0), 0u) << output_;

  tree_.Write("runtime/QuillmarInstaller.exe", std::string(3u << 20, 'q'));
  EXPECT_EQ(Run({tree_.root / "runtime", "--package-only", tree_.root / "p.bin", "--quiet"}), 0);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(errors_, "");
  EXPECT_EQ(Run({tree_.root / "runtime", "--package-only", tree_.root / "q.bin", "--threads", "2"}), 0);
  EXPECT_EQ(errors_, "");  // no progress lines
  EXPECT_EQ(std::count(output_.begin(), output_.end(), '\n'), 1) << output_;  // one summary line
}

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// A setup made elsewhere whose archive holds a name the bootstrap refuses: --extract goes through
// the bootstrap's own name checks, fails, and leaves nothing in the directory it was given.
TEST_F(PackWithStubTest, ExtractRefusesWhatTheBootstrapRefusesAndLeavesNothing) {
  std::string tar;
  test::AppendEntry(&tar, "fine.txt", "abc");
  test::AppendEntry(&tar, "aux.txt", "abc");
  test::AppendEndMarker(&tar);
  const std::vector<std::uint8_t> archive(tar.begin(), tar.end());
  std::vector<std::uint8_t> stream;
  std::string error;
  ASSERT_TRUE(CompressZlibStream(archive.data(), archive.size(), CompressionSettings{}, &stream, &error)) << error;
  EmbedResult setup;
  ASSERT_TRUE(EmbedPackage(stub_, BuildPackage(stream, static_cast<std::uint32_t>(archive.size())), EmbedOptions{}, &setup, &error))
      << error;
  WriteBytes(tree_.root / "Hostile.exe", setup.image);

  ASSERT_EQ(Run({"--list", tree_.root / "Hostile.exe"}), 0) << errors_;
  EXPECT_NE(output_.find("file            3  aux.txt"), std::string::npos) << output_;
  const std::filesystem::path target = tree_.root / "out";
  EXPECT_EQ(Run({"--extract", tree_.root / "Hostile.exe", target}), 1);
  EXPECT_NE(errors_.find("the bootstrap's extractor refused the archive"), std::string::npos) << errors_;
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

}  // namespace
}  // namespace quillmar
