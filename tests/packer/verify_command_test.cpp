// --verify, --list and --extract give the bootstrap's verdict on every kind of damage: each
// refusal exits with 1 and names its reason, and --extract leaves nothing behind.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/packer/damaged_packages.h"
#include "tests/packer/temp_tree.h"
#include "tools/cli/pack_command.h"

namespace quillmar {
namespace {

using test::DamagedPackage;
using test::RefusalStep;

struct Outcome {
  int code;
  std::string output;
  std::string errors;
};

// Runs the command inside the test process, with the program name put in front as argv[0]. Both
// streams are captured for this one call and taken back before returning, since gtest allows only
// one open capture per stream.
Outcome RunPacker(const std::vector<std::filesystem::path>& arguments) {
  std::vector<std::filesystem::path> argv = {"quillmar-pack"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const int code = RunPackCommand(argv);
  Outcome outcome{code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  return outcome;
}

class VerifyCommandTest : public ::testing::TestWithParam<DamagedPackage> {
 protected:
  // gtest builds a new fixture for each damaged package, so every case starts with an empty
  // directory and loses it again when the fixture is destroyed.
  TempTree tree_;
};

TEST_P(VerifyCommandTest, ListVerifyAndExtractGiveTheBootstrapsVerdict) {
  const DamagedPackage& c = GetParam();
  const std::filesystem::path file = tree_.root / "package.bin";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                              static_cast<std::streamsize>(c.bytes.size()));
  const bool accepted = c.step == RefusalStep::kNone;

  const Outcome verify = RunPacker({"--verify", file});
  EXPECT_EQ(verify.code, accepted ? 0 : 1) << verify.errors;
  EXPECT_EQ(verify.output, "");
  if (accepted) {
    EXPECT_EQ(verify.errors, "");
  } else {
    EXPECT_NE(verify.errors.find(file.string() + ": "), std::string::npos) << verify.errors;
    // The reason comes from the table entry, so a refusal at the right exit code but for another
    // cause still fails.
    EXPECT_NE(verify.errors.find(c.reason), std::string::npos) << verify.errors;
    EXPECT_NE(verify.errors.find("Pack the setup again"), std::string::npos) << verify.errors;
  }

  // The verdict of --verify, checked above, is the yardstick from here on: --list must match its
  // exit code and its error text exactly, for accepted and refused packages alike.
  const Outcome list = RunPacker({"--list", file});
  EXPECT_EQ(list.code, verify.code) << list.errors;
  EXPECT_EQ(list.errors, verify.errors);
  EXPECT_EQ(list.output.find("\x01"), std::string::npos) << "a raw control character: " << list.output;
  if (accepted) {
    EXPECT_NE(list.output.find("file            2  QuillmarInstaller.exe"), std::string::npos) << list.output;
  }

  const std::filesystem::path target = tree_.root / "tree";
  const Outcome extract = RunPacker({"--extract", file, target});
  EXPECT_EQ(extract.code, verify.code) << extract.errors;
  if (accepted) {
    EXPECT_TRUE(std::filesystem::is_regular_file(target / "dir" / "a.txt"));
  } else {
    EXPECT_EQ(extract.errors, verify.errors);
    // The test does not create the target itself, so a refusal may leave it absent or empty. The
    // existence check comes first because is_empty throws on a missing path.
    EXPECT_TRUE(!std::filesystem::exists(target) || std::filesystem::is_empty(target));
  }
}

// A hard link is listed as what it is, with the file it names, and extracted as a copy.
TEST(InspectionOfLinks, ListShowsTheLinkAndExtractWritesACopy) {
  TempTree tree;
  const std::filesystem::path file = tree.root / "package.bin";
  for (const DamagedPackage& c : test::DamagedPackages()) {
    if (c.label != "HardLinkToAnEarlierFile") continue;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                static_cast<std::streamsize>(c.bytes.size()));
  }
  const Outcome list = RunPacker({"--list", file});
  EXPECT_EQ(list.code, 0) << list.errors;
  EXPECT_NE(list.output.find("\nfile            3  dir/a.txt\nlink            3  copy.txt -> dir/a.txt\n"),
            std::string::npos)
      << list.output;
  const std::filesystem::path target = tree.root / "tree";
  ASSERT_EQ(RunPacker({"--extract", file, target}).code, 0);
  EXPECT_FALSE(std::filesystem::is_symlink(target / "copy.txt"));
  EXPECT_EQ(std::filesystem::hard_link_count(target / "copy.txt"), 1u);
  std::ifstream copy(target / "copy.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()), "abc");
}

// The labels become part of the test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Damage, VerifyCommandTest, ::testing::ValuesIn(test::DamagedPackages()),
                         [](const ::testing::TestParamInfo<DamagedPackage>& info) { return info.param.label; });

}  // namespace
}  // namespace quillmar
