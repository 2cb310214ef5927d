// The packer never writes over an input: an output that is the stub, the icon, the theme file
// or a file of the runtime tree, by name or hard link, is refused before anything is written,
// and the input keeps its bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include "tests/packer/minimal_pe.h"
#include "tests/packer/temp_tree.h"
#include "tests/packer/test_icon.h"
#include "tools/tree/input_identity.h"
#include "tools/cli/pack_command.h"

namespace quillmar {
namespace {

// A file that cannot be opened gives an empty vector instead of an error, and SetUp uses that to
// notice a missing stub.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file, so the packer run that follows sees its bytes.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class OutputIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stub_ = ReadBytes(QUILLMAR_TEST_STUB);
    // A skip in SetUp also keeps the test body from running, so no test goes on with an empty
    // stub_.
    if (stub_.empty()) GTEST_SKIP() << "no stub at " << QUILLMAR_TEST_STUB << " (built by the windows preset)";
    WriteBytes(tree_.At("kit/stub.exe"), stub_);
    WriteBytes(tree_.At("kit/product.ico"), TestIconFile());
    tree_.Write("kit/theme.txt", kTheme);
    tree_.Write("runtime/QuillmarInstaller.exe", test::MinimalPe());
    tree_.Write("runtime/data/keep.txt", "keep me");
  }

  int Run(const std::filesystem::path& output) {
    // Stub, icon and theme are named in each run, so the packer knows every kind of input at once
    // and has to tell which of them the output hits.
    std::vector<std::filesystem::path> arguments = {tree_.At("bin/quillmar-pack"), tree_.At("runtime"), "-o", output,
                                                    "--stub", tree_.At("kit/stub.exe"), "--icon", tree_.At("kit/product.ico"),
                                                    "--theme", tree_.At("kit/theme.txt")};
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int code = RunPackCommand(arguments);
    errors_ = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    return code;
  }

  static constexpr char kTheme[] = "bar = #00FF00\n";
  TempTree tree_;
  std::vector<std::uint8_t> stub_;
  std::string errors_;
};

TEST_F(OutputIdentityTest, OutputThatIsAnInputIsRefusedAndTheInputKept) {
  std::error_code status;
  tree_.MakeDirectory("elsewhere");
  // The link is a second directory entry for the same file. Its path has nothing in common with
  // kit/stub.exe, so a comparison of path texts would miss it; the files themselves have to be
  // compared.
  std::filesystem::create_hard_link(tree_.At("kit/stub.exe"), tree_.At("elsewhere/stub-link.exe"), status);
  ASSERT_FALSE(status) << status.message();
  std::filesystem::create_hard_link(tree_.At("runtime/data/keep.txt"), tree_.At("elsewhere/keep-link.exe"), status);
  ASSERT_FALSE(status) << status.message();
  struct Case {
    std::filesystem::path output;
    std::string what;  // how the refusal names the input
  };
  // The second case reaches kit/product.ico by a detour through "..", so two spellings of one path
  // must count as one file.
  const std::vector<Case> cases = {
      {tree_.At("kit/stub.exe"), "is the stub "},
      {tree_.At("kit/../kit/product.ico"), "is the icon "},
      {tree_.At("kit/theme.txt"), "is the theme file "},
      {tree_.At("elsewhere/stub-link.exe"), "is the stub "},
      {tree_.At("elsewhere/keep-link.exe"), "is \"data/keep.txt\" of the runtime tree"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.output), 1) << c.output;
    EXPECT_NE(errors_.find(c.what), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("choose another output name"), std::string::npos) << errors_;
    // The path is copied before += appends to its name, giving for instance kit/stub.exe.partial,
    // so c.output keeps its value.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(c.output) += ".partial"));
  }
  EXPECT_EQ(ReadBytes(tree_.At("kit/stub.exe")), stub_);
  EXPECT_EQ(ReadBytes(tree_.At("kit/product.ico")), TestIconFile());
  // sizeof counts the terminating zero of the array, which is not in the file: 15 - 1 = 14 bytes
  // to compare.
  EXPECT_EQ(ReadBytes(tree_.At("kit/theme.txt")), std::vector<std::uint8_t>(kTheme, kTheme + sizeof(kTheme) - 1));
  EXPECT_EQ(ReadBytes(tree_.At("runtime/data/keep.txt")), std::vector<std::uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));

  // A name of its own packs.
  EXPECT_EQ(Run(tree_.At("elsewhere/Setup.exe")), 0) << errors_;
}

// The check takes any list of inputs; an output's ".partial" beside it counts as a name written.
TEST(OutputIdentityCheck, PartialNameAndEmptyInputs) {
  TempTree tree;
  tree.Write("texts.txt", "caption = x");
  std::string error;
  // Setup.exe is no input but the second name is, so a check that stopped after the first output
  // would fail here.
  EXPECT_FALSE(CheckOutputsAreNotInputs({tree.At("Setup.exe"), tree.At("texts.txt")}, {{"the texts file", tree.At("texts.txt")}}, &error));
  EXPECT_NE(error.find("is the texts file "), std::string::npos) << error;
  // An option that was not given is passed as an empty path; it must match no output and cause no
  // error.
  EXPECT_TRUE(CheckOutputsAreNotInputs({tree.At("Setup.exe")}, {{"the icon", {}}, {"the texts file", tree.At("texts.txt")}}, &error));
}

}  // namespace
}  // namespace quillmar
