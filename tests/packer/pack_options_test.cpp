// The packer's command line: every spelling of an option, and every wrong line refused with a
// reason instead of a silent guess.
#include "tools/cli/pack_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillmar {
namespace {

using Arguments = std::vector<std::filesystem::path>;

// One command line with the values it must parse into. The rows further down fill it by position,
// so a new or moved field means changing every row.
struct AcceptedCase {
  // Holds the line without the program name, which the test puts in front.
  Arguments arguments;
  PackMode mode;
  std::string output;       // expected output path ("" when none)
  // Tells apart the two options that fill the same output path: -o a.exe expects false,
  // --package-only p.bin expects true.
  bool packageOnly;
  // A row that names neither --require-admin nor --as-invoker expects kFromInstaller.
  ElevationChoice elevation;
};

class AcceptedLines : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedLines, AreRead) {
  const AcceptedCase& c = GetParam();
  Arguments arguments = c.arguments;
  arguments.insert(arguments.begin(), "quillmar-pack");
  PackOptions options;
  std::string error;
  ASSERT_TRUE(ParsePackOptions(arguments, &options, &error)) << error;
  EXPECT_EQ(options.mode, c.mode);
  EXPECT_EQ(options.output, std::filesystem::path(c.output));
  EXPECT_EQ(options.packageOnly, c.packageOnly);
  EXPECT_EQ(options.elevation, c.elevation);
  EXPECT_EQ(options.allowUnrecorded, std::find(c.arguments.begin(), c.arguments.end(), "--allow-unrecorded") != c.arguments.end());
  if (c.mode == PackMode::kPack) {
    EXPECT_EQ(options.runtimeDirectory, std::filesystem::path("dir"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, AcceptedLines,
    ::testing::Values(
        AcceptedCase{{"dir", "-o", "a.exe"}, PackMode::kPack, "a.exe", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"-o=a.exe", "dir"}, PackMode::kPack, "a.exe", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"dir", "--output", "a.exe"}, PackMode::kPack, "a.exe", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"dir", "--output=a=b.exe"}, PackMode::kPack, "a=b.exe", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"dir", "--package-only", "p.bin"}, PackMode::kPack, "p.bin", true, ElevationChoice::kFromInstaller},
        AcceptedCase{{"dir", "-o", "a.exe", "--require-admin"}, PackMode::kPack, "a.exe", false,
                     ElevationChoice::kRequireAdministrator},
        AcceptedCase{{"dir", "-o", "a.exe", "--as-invoker", "--quiet", "--threads=3"}, PackMode::kPack, "a.exe", false,
                     ElevationChoice::kAsInvoker},
        AcceptedCase{{"--help"}, PackMode::kHelp, "", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"-h"}, PackMode::kHelp, "", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"--version"}, PackMode::kVersion, "", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"--list", "Setup.exe"}, PackMode::kList, "", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"--extract=Setup.exe", "out"}, PackMode::kExtract, "", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"--verify", "Setup.exe", "--quiet"}, PackMode::kVerify, "", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"--verify", "Setup.exe", "--allow-unrecorded"}, PackMode::kVerify, "", false, ElevationChoice::kFromInstaller},
        AcceptedCase{{"--allow-unrecorded", "--list", "Setup.exe"}, PackMode::kList, "", false, ElevationChoice::kFromInstaller}));

TEST(FollowLinksOption, IsOffUnlessGiven) {
  PackOptions options;
  std::string error;
  ASSERT_TRUE(ParsePackOptions({"quillmar-pack", "dir", "-o", "a.exe"}, &options, &error)) << error;
  EXPECT_FALSE(options.followLinks);
  ASSERT_TRUE(ParsePackOptions({"quillmar-pack", "dir", "--follow-links", "--package-only", "p.bin"}, &options, &error))
      << error;
  EXPECT_TRUE(options.followLinks);
  EXPECT_NE(PackHelpText().find("--follow-links"), std::string::npos);
}

struct RefusedCase {
  Arguments arguments;
  // Matched as a substring, so the wording around it can change without breaking the row.
  std::string reason;  // a part of the error text
};

class RefusedLines : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLines, SayWhy) {
  Arguments arguments = GetParam().arguments;
  arguments.insert(arguments.begin(), "quillmar-pack");
  PackOptions options;
  std::string error;
  // Does not stop the test, so a line wrongly accepted also shows what the error text held.
  EXPECT_FALSE(ParsePackOptions(arguments, &options, &error));
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, RefusedLines,
    ::testing::Values(RefusedCase{{}, "no runtime directory"}, RefusedCase{{"dir"}, "no output given"},
                      RefusedCase{{"dir", "-o"}, "-o needs a value"},
                      RefusedCase{{"dir", "-o", "a.exe", "-o", "b.exe"}, "given more than once"},
                      RefusedCase{{"dir", "-o", "a.exe", "--output=b.exe"}, "given more than once"},
                      RefusedCase{{"dir", "-o", "a.exe", "--package-only", "p.bin"}, "exclude each other"},
                      RefusedCase{{"dir", "--package-only", "p.bin", "--require-admin"}, "makes no sense with --package-only"},
                      RefusedCase{{"dir", "--package-only", "p.bin", "--stub", "s.exe"}, "makes no sense with --package-only"},
                      RefusedCase{{"dir", "-o", "a.exe", "--require-admin", "--as-invoker"}, "exclude each other"},
                      RefusedCase{{"dir", "-o", "a.exe", "--best", "--threads", "2"}, "exclude each other"},
                      RefusedCase{{"dir", "-o", "a.exe", "--threads", "0"}, "--threads takes a number"},
                      RefusedCase{{"dir", "-o", "a.exe", "--quiet=yes"}, "takes no value"},
                      RefusedCase{{"dir", "-o", "a.exe", "--bogus"}, "unknown option --bogus"},
                      RefusedCase{{"a", "b", "-o", "x.exe"}, "more than one runtime directory"},
                      RefusedCase{{"--list", "Setup.exe", "-o", "x"}, "--list takes no other option"},
                      RefusedCase{{"--verify", "Setup.exe", "--follow-links"}, "--verify takes no other option"},
                      RefusedCase{{"dir", "-o", "a.exe", "--follow-links=yes"}, "takes no value"},
                      RefusedCase{{"--extract", "Setup.exe"}, "needs a target directory"},
                      RefusedCase{{"--verify", "Setup.exe", "other.exe"}, "unexpected argument other.exe"},
                      RefusedCase{{"--verify", "Setup.exe", "--list", "x.exe"}, "takes no other option"},
                      RefusedCase{{"--help", "dir"}, "unexpected argument dir"},
                      RefusedCase{{"--help", "--allow-unrecorded"}, "--help takes no other option"},
                      RefusedCase{{"dir", "-o", "a.exe", "--allow-unrecorded"}, "--allow-unrecorded concerns --verify"},
                      RefusedCase{{"dir", "-o", "a.exe", "--version-info", "Colour=blue"}, "KEY=VALUE with KEY one of"},
                      RefusedCase{{"dir", "-o", "a.exe", "--version-info", "FileVersion=2.x"}, "up to four numbers"},
                      RefusedCase{{"dir", "-o", "a.exe", "--version-info", "ProductVersion=1.2.3.4.5"}, "up to four numbers"},
                      RefusedCase{{"dir", "-o", "a.exe", "--version-info", "FileVersion=70000"}, "up to four numbers"},
                      RefusedCase{{"dir", "-o", "a.exe", "--version-info", "ProductName=A", "--version-info", "ProductName=B"},
                                  "--version-info ProductName is given more than once"}));

}  // namespace
}  // namespace quillmar
