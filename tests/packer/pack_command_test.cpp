// The packer's command line: exit codes, messages, and no output file unless it was finished.
#include "tools/cli/pack_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "tests/archive/ustar_writer.h"
#include "tests/packer/minimal_pe.h"
#include "tests/packer/temp_tree.h"
#include "tests/packer/test_exes.h"
#include "tools/pe/manifest_execution_level.h"
#include "tests/packer/package_builder.h"
#include "tools/cli/pack_setup.h"
#include "tools/pe/stub_embedding.h"
#include "tools/pack/lzma_piece.h"
#include "tools/pack/zlib_stream.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"
#include "tests/packer/test_icon.h"

namespace quillmar {
namespace {

using test::ReadBytes;
using test::WithExecutionLevel;

// Base fixture of all tests in this file. It gives each test its own temporary tree and runs the
// command inside this process, so a test sees the exit code and both output streams without
// starting a program.
class PackCommandTest : public ::testing::Test {
 protected:
  // Runs the command and keeps what it printed on standard error.
  int Run(std::vector<std::filesystem::path> arguments) {
    // Argument zero matters: the default stub places are derived from the program's path. This one
    // lies in the temporary tree, so a stub counts as installed beside the program when a test
    // writes it to bin/.
    arguments.insert(arguments.begin(), tree_.root / "bin" / "quillmar-pack");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int code = RunPackCommand(arguments);
    // Both captures must end in each run, since gtest allows one capture per stream at a time. The
    // members hold the text of the latest run alone, so a test checks them before it calls Run
    // again.
    errors_ = ::testing::internal::GetCapturedStderr();
    output_ = ::testing::internal::GetCapturedStdout();
    return code;
  }

  TempTree tree_;
  std::string errors_;
  std::string output_;
};

TEST_F(PackCommandTest, WrongCommandLinesShowTheUsage) {
  // The first element is spelled with its type because the loop cannot deduce one from the bare
  // braces after it. The cases are: nothing at all, no output, -o without its value, an unknown
  // option, two directories, and an option for the setup's manifest together with a bare package,
  // which has no manifest.
  for (const std::vector<std::filesystem::path>& arguments :
       {std::vector<std::filesystem::path>{}, {"dir"}, {"dir", "-o"}, {"dir", "--bogus", "-o", "x.exe"},
        {"a", "b", "-o", "x.exe"}, {"dir", "--package-only", "p.bin", "--require-admin"}}) {
    // Exit code 2 stands for a command line that makes no sense; a pack that was understood but
    // refused or failed gives 1.
    EXPECT_EQ(Run(arguments), 2);
    EXPECT_NE(errors_.find("usage: quillmar-pack RUNTIME_DIR -o OUT.exe"), std::string::npos) << errors_;
    EXPECT_EQ(output_, "");
  }
}

// The tree has two things wrong at once, a reserved device name and no installer, so a packer that
// stopped at the first reason would fail this test.
TEST_F(PackCommandTest, RefusedTreeListsEveryReasonAndWritesNothing) {
  tree_.Write("runtime/setup.exe", "MZ");
  tree_.Write("runtime/aux.dll", "MZ");
  const std::filesystem::path output = tree_.root / "out.bin";
  EXPECT_EQ(Run({tree_.root / "runtime", "--package-only", output}), 1);
  EXPECT_NE(errors_.find("cannot be packed; the bootstrap could not unpack it faithfully"), std::string::npos) << errors_;
  // On Windows the name aux.dll can lead to the device instead of creating a file. The message is
  // expected only where the file really came into being.
  if (std::filesystem::is_regular_file(tree_.At("runtime/aux.dll"))) {
    EXPECT_NE(errors_.find("\"aux.dll\": cannot be unpacked on Windows"), std::string::npos) << errors_;
  }
  EXPECT_NE(errors_.find("no regular file \"QuillmarInstaller.exe\" at its root"), std::string::npos) << errors_;
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(PackCommandTest, MissingStubIsNamedWithEveryPlaceLookedAt) {
  // The test looks for the stub message alone, so two bytes will do as an installer here.
  tree_.Write("runtime/QuillmarInstaller.exe", "MZ");
  EXPECT_EQ(Run({tree_.root / "runtime", "-o", tree_.root / "Setup.exe"}), 1);
  EXPECT_NE(errors_.find("no quillmar-bootstrap.exe found; looked at:"), std::string::npos) << errors_;
  // The list is computed from the same program path that Run puts in front, so the test follows
  // any change of the places.
  for (const std::filesystem::path& candidate : DefaultStubCandidates(tree_.root / "bin" / "quillmar-pack")) {
    // u8string returns char8_t text in C++20, hence the cast before it can be searched for in a
    // std::string. The paths are normalised because the message shows them without the \"..\"
    // steps.
    EXPECT_NE(errors_.find(std::string(reinterpret_cast<const char*>(candidate.lexically_normal().u8string().c_str()))),
              std::string::npos)
        << errors_;
  }
  EXPECT_FALSE(std::filesystem::exists(tree_.root / "Setup.exe"));

  // A stub given by hand replaces the search: the message names that one path and the reason it
  // could not be read.
  const std::filesystem::path given = tree_.root / "no-such-stub.exe";
  EXPECT_EQ(Run({tree_.root / "runtime", "-o", tree_.root / "Setup.exe", "--stub", given}), 1);
  EXPECT_NE(errors_.find("cannot read the stub " + given.string() + ": "), std::string::npos) << errors_;
}

// The stub is found where the installed layout and the build tree put it.
TEST_F(PackCommandTest, DefaultStubPlaces) {
  // No such directories need exist. The places are worked out from the path text, and
  // lexically_normal resolves ".." without asking the disk.
  const std::vector<std::filesystem::path> candidates = DefaultStubCandidates("/opt/q/bin/quillmar-pack");
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0].lexically_normal(), std::filesystem::path("/opt/q/bin/quillmar-bootstrap.exe"));
  // From bin/ one step up and into share/quillmar, which is the installed layout under a common
  // prefix.
  EXPECT_EQ(candidates[1].lexically_normal(), std::filesystem::path("/opt/q/share/quillmar/quillmar-bootstrap.exe"));
  // From build/release/tools two steps up to build/, then into the tree of the Windows build,
  // because the stub is built by another preset than the packer.
  EXPECT_EQ(DefaultStubCandidates("/src/build/release/tools/quillmar-pack")[2].lexically_normal(),
            std::filesystem::path("/src/build/windows/bootstrap/quillmar-bootstrap.exe"));
}

TEST_F(PackCommandTest, StubThatIsNoExeIsRefusedAndNothingIsLeft) {
  tree_.Write("runtime/QuillmarInstaller.exe", "MZ");
  // The stub file exists and can be read, so this reaches the check of its contents, unlike the
  // missing stub above.
  tree_.Write("stub.exe", "not an exe at all");
  EXPECT_EQ(Run({tree_.root / "runtime", "-o", tree_.root / "Setup.exe", "--stub", tree_.root / "stub.exe"}), 1);
  EXPECT_NE(errors_.find("the stub " + (tree_.root / "stub.exe").string() + " cannot be used: it is not a Windows executable"),
            std::string::npos)
      << errors_;
  EXPECT_FALSE(std::filesystem::exists(tree_.root / "Setup.exe"));
  // Output is written under the name with ".partial" added, so both names must be absent for
  // nothing to be left.
  EXPECT_FALSE(std::filesystem::exists(tree_.root / "Setup.exe.partial"));
}

// The installer must be a program that CreateProcessW starts on 64-bit Windows; anything else
// is refused with its reason and what to do, before anything is written.
TEST_F(PackCommandTest, InstallerThatIsNoProgramIsRefusedWithItsReason) {
  struct Case {
    std::string image;
    std::string reason;  // empty: packed
  };
  // The fields of MinimalPe are machine, 64-bit header, characteristics and subsystem, and each
  // refused image changes one of them from a good one. 0x2022 is 0x0022 with the DLL bit 0x2000
  // added; 0x0000 lacks the executable bit 0x0002. Machine 0x8664 with a 32-bit header contradicts
  // itself and is refused too. In the "MZ" image the offset at 0x3C is zero, so it leads to no PE
  // signature.
  const std::vector<Case> cases = {
      {"#!/bin/sh\necho installer\n", "it is not a Windows executable (no MZ header); Windows cannot start it (error 193)"},
      {"MZ" + std::string(100, '\0'), "it is not a PE image (no PE signature)"},
      {test::MinimalPe({0x8664, true, 0x2022, 2}), "it is a DLL, not a program"},
      {test::MinimalPe({0x8664, true, 0x0000, 2}), "it is not marked as an executable image"},
      {test::MinimalPe({0xAA64, true, 0x0022, 2}), "it is built for another processor (machine 0xAA64)"},
      {test::MinimalPe({0x8664, false, 0x0022, 2}), "it is built for another processor (machine 0x8664)"},
      {test::MinimalPe({0x8664, true, 0x0022, 1}), "its subsystem 1 is neither a Windows GUI nor a console program"},
      {test::MinimalPe({0x014C, false, 0x0102, 2}), ""},
      {test::MinimalPe({0x8664, true, 0x0022, 3}), ""},
  };
  const std::filesystem::path output = tree_.root / "out.bin";
  for (const Case& c : cases) {
    tree_.Write("runtime/QuillmarInstaller.exe", c.image);
    // A case that packs leaves out.bin behind, and a refused case after it would then fail the
    // check that no output exists. Removing a file that is not there is no error, so the first
    // round passes as well.
    std::filesystem::remove(output);
    const int code = Run({tree_.root / "runtime", "--package-only", output});
    if (c.reason.empty()) {
      EXPECT_EQ(code, 0) << errors_;
      continue;
    }
    EXPECT_EQ(code, 1);
    // The message is compared from the installer's full path up to the reason, so the user learns
    // which file is meant as well as what is wrong with it.
    EXPECT_NE(errors_.find((tree_.root / "runtime" / "QuillmarInstaller.exe").string() + " cannot be the installer: " + c.reason),
              std::string::npos)
        << errors_;
    EXPECT_NE(errors_.find("Put the installer program itself (an x64 or x86 .exe) at the root"), std::string::npos) << errors_;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// A runtime directory that is not there is named as such, not taken for a tree the bootstrap
// could not unpack.
TEST_F(PackCommandTest, MissingRuntimeDirectoryIsNamedAsSuch) {
  tree_.Write("file", "x");
  // Two ways not to be a directory: "missing" has no entry at all, "file" is a regular file. Each
  // has its own wording.
  for (const char* name : {"missing", "file"}) {
    EXPECT_EQ(Run({tree_.root / name, "--package-only", tree_.root / "out.bin"}), 1);
    EXPECT_NE(errors_.find("the runtime directory " + (tree_.root / name).string() +
                           (name == std::string("file") ? " is not a directory" : " does not exist") +
                           "; give the directory that holds QuillmarInstaller.exe"),
              std::string::npos)
        << errors_;
    // "cannot be packed" opens the report on a tree's contents. It must not appear, because there
    // was no tree to look at.
    EXPECT_EQ(errors_.find("cannot be packed"), std::string::npos) << errors_;
    EXPECT_FALSE(std::filesystem::exists(tree_.root / "out.bin"));
  }
  // The name ends in a control character. It must reach the terminal as the four characters \\x01,
  // and the raw byte must not appear anywhere in the message.
  EXPECT_EQ(Run({tree_.root / "gone\x01", "--package-only", tree_.root / "out.bin"}), 1);
  EXPECT_NE(errors_.find("gone\\x01 does not exist"), std::string::npos) << errors_;
  EXPECT_EQ(errors_.find('\x01'), std::string::npos) << errors_;
}

// Every refusal also goes to OUT.refused.txt, however few; a pack that succeeds removes a list
// left from an earlier run, which no longer tells the truth.
TEST_F(PackCommandTest, RefusalListBesideTheOutputHoldsEveryRefusalUntilThePackSucceeds) {
  // An ordinary file under an allowed name, so the one refusal left is the missing installer and
  // the list has exactly one line.
  tree_.Write("runtime/setup.exe", "MZ");
  const std::filesystem::path output = tree_.root / "out.bin";
  const std::filesystem::path list = tree_.root / "out.bin.refused.txt";
  EXPECT_EQ(Run({tree_.root / "runtime", "--package-only", output}), 1);
  EXPECT_NE(errors_.find("(1 entry)"), std::string::npos) << errors_;
  EXPECT_NE(errors_.find("(the list is also in " + list.string() + ")"), std::string::npos) << errors_;
  std::ifstream file(list);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // Closed before the next run, because Windows does not delete a file that is still open here,
  // and that run has to remove the list.
  file.close();
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 looks at the start of the line alone, so this asks whether the line
  // begins with the text.
  EXPECT_EQ(lines[0].rfind("the tree has no regular file \"QuillmarInstaller.exe\"", 0), 0u) << lines[0];

  // Adding the installer removes the last reason for refusal. The same output name is used again,
  // so the stale list is the one this run has to delete.
  tree_.Write("runtime/QuillmarInstaller.exe", test::MinimalPe());
  EXPECT_EQ(Run({tree_.root / "runtime", "--package-only", output}), 0) << errors_;
  EXPECT_FALSE(std::filesystem::exists(list));
}

TEST_F(PackCommandTest, PackageOnlyWritesThePackageAndASummary) {
  // The added bytes lie behind the headers that the installer check reads, so the file still
  // passes as a program.
  tree_.Write("runtime/QuillmarInstaller.exe", test::MinimalPe() + std::string(10000, 'x'));
  tree_.Write("runtime/数据/a.txt", "abc");
  const std::filesystem::path output = tree_.root / "out.bin";
  ASSERT_EQ(Run({tree_.root / "runtime", "--package-only", output}), 0) << errors_;
  std::ifstream file(output, std::ios::binary);
  char magic[4] = {};
  file.read(magic, 4);
  // The default compression gives a package that starts with QMBK; one made with LZMA2 starts with
  // QMPK, as the list test for it shows.
  EXPECT_EQ(std::string(magic, 4), "QMBK");
  EXPECT_NE(output_.find("packed 2 files, 1 directories into " + output.string()), std::string::npos) << output_;
  // The part about identical files is left out of the summary when there are none, not shown as
  // zero.
  EXPECT_EQ(output_.find("identical"), std::string::npos) << output_;
  EXPECT_EQ(errors_, "");
}

// Identical files are counted among the files and named in the summary; --extract writes each
// one as a file of its own.
TEST_F(PackCommandTest, SummaryCountsIdenticalFilesStoredOnce) {
  tree_.Write("runtime/QuillmarInstaller.exe", test::MinimalPe());
  // Three paths with the same four bytes, at different depths, so equal contents must be found
  // across directories.
  for (const char* name : {"a.txt", "sub/a.txt", "sub/deeper/a.txt"}) tree_.Write(std::string("runtime/") + name, "same");
  const std::filesystem::path output = tree_.root / "out.bin";
  ASSERT_EQ(Run({tree_.root / "runtime", "--package-only", output}), 0) << errors_;
  EXPECT_NE(output_.find("packed 4 files, 2 directories into " + output.string()), std::string::npos) << output_;
  // Of three equal files one is stored and two refer to it, so the count is 2, while the line
  // above still counts all files: the installer and the three copies make 4.
  EXPECT_NE(output_.find(" MB/s), 2 identical files stored once\n"), std::string::npos) << output_;
  // A bare package can be read back like a finished setup; no stub is needed around it.
  ASSERT_EQ(Run({"--extract", output, tree_.root / "unpacked"}), 0) << errors_;
  for (const char* name : {"a.txt", "sub/a.txt", "sub/deeper/a.txt"}) {
    std::ifstream file(tree_.root / "unpacked" / name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), "same") << name;
  }
}

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// For binary contents held as bytes. Missing parent directories are made first, since opening a
// stream does not create them, and the stream is closed when the statement ends.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Turns a directory into a value that can be compared: relative path to contents. The map sorts
// the names, so the order in which the file system lists entries does not matter. Times and
// permissions are not part of it.
std::map<std::string, std::string> ReadTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Generic UTF-8 form, with "/" between the parts, so the keys look the same on Windows and
    // elsewhere.
    const std::u8string relative = entry.path().lexically_relative(root).generic_u8string();
    const std::string name(relative.begin(), relative.end());
    const std::vector<std::uint8_t> bytes = entry.is_directory() ? std::vector<std::uint8_t>() : ReadBytes(entry.path());
    // A directory gets a trailing "/" and no contents: "empty/" maps to "". An empty directory
    // that got lost therefore shows up as a difference, and it cannot be confused with an empty
    // file of that name.
    files[entry.is_directory() ? name + "/" : name] = std::string(bytes.begin(), bytes.end());
  }
  return files;
}

// With the real stub beside the program, where the packer looks for it by default.
class PackWithStubTest : public PackCommandTest {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests below can rely on
    // stub_ being loaded.
    ASSERT_TRUE(test::LoadTestStub(&stub_));
    // This is the first of the default places for the program path that Run uses, so tests need no
    // --stub.
    WriteBytes(tree_.root / "bin" / "quillmar-bootstrap.exe", stub_);
    // Several tests count on this tree: two files (the installer and the text) and two directories
    // (the one with the text and the empty one). A change here changes the summaries they expect.
    tree_.Write("runtime/QuillmarInstaller.exe", test::MinimalPe());
    tree_.Write("runtime/数据/说明.txt", "你好");
    tree_.MakeDirectory("runtime/empty");
  }

  // The stub with its manifest asking for `level`: an installer exe with a manifest of its own.
  std::vector<std::uint8_t> ExeAskingFor(const std::string& level) {
    EmbedResult result;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. No package bytes are embedded; the caller needs just a valid exe
    // with the manifest.
    EXPECT_TRUE(EmbedPackage(stub_, {}, WithExecutionLevel(level), &result, &error)) << error;
    return result.image;
  }

  std::vector<std::uint8_t> stub_;
};

// Each refusal of the stub or the output comes before the tree is even listed (the tree holds
// a refused name, which would be reported otherwise), names the path given and says why, and
// leaves no file behind.
TEST_F(PackWithStubTest, StubAndOutputAreCheckedBeforeAnyWork) {
  // This name is the probe for the order of the checks. If the tree were examined first, the
  // report would say "cannot be packed", which each case below rules out.
  tree_.Write("runtime/aux.txt", "device name");
  struct Case {
    std::vector<std::filesystem::path> extra;
    std::filesystem::path output;
    std::string reason;
  };
  const std::filesystem::path foreign = QUILLMAR_TEST_FOREIGN_EXE;
  // Besides plain paths the cases cover an output that gets into the tree through "数据/..", and a
  // depfile in a directory "new" that does not exist yet. Both must be recognised as inside the
  // tree without creating anything.
  const std::vector<Case> cases = {
      {{"--stub", foreign}, tree_.root / "a.exe", "the stub " + foreign.string() + " cannot be used: it is not the Quillmar bootstrap stub"},
      {{}, tree_.root / "plain" / "a.exe", "cannot write " + (tree_.root / "plain" / "a.exe").string() + ": "},
      {{}, tree_.root / "runtime" / "a.exe", "lies inside the runtime directory"},
      {{}, tree_.root / "runtime" / "数据" / ".." / "b.exe", "lies inside the runtime directory"},
      {{"--depfile", tree_.root / "runtime" / "setup.d"}, tree_.root / "a.exe", "the depfile " +
       (tree_.root / "runtime" / "setup.d").string() + " lies inside the runtime directory"},
      {{"--depfile", tree_.root / "runtime" / "new" / "setup.d"}, tree_.root / "a.exe", "lies inside the runtime directory"},
      {{"--stub", tree_.root / "damaged-stub.exe"}, tree_.root / "a.exe", "the stub " + (tree_.root / "damaged-stub.exe").string() +
       " cannot be used: its PE CheckSum "},
      {{"--stub", tree_.root / "unsealed-stub.exe"}, tree_.root / "a.exe", "cannot be used: its PE CheckSum is 0"},
  };
  // A regular file takes the name of the directory that plain/a.exe needs, so that directory can
  // neither be found nor made.
  tree_.Write("plain", "a file where the output's directory would be");
  // A stub whose code was damaged, and one without the CheckSum its build sets.
  PeImage image;
  std::string error;
  ASSERT_TRUE(ParsePeImage(stub_, &image, &error)) << error;
  std::vector<std::uint8_t> damaged = stub_;
  // One byte, 100 bytes into the first section's data, is changed. The headers stay intact, so the
  // file still parses and the CheckSum is what gives it away. XOR with a value other than zero
  // changes the byte whatever it was.
  damaged[image.sections[0].pointerToRawData + 100] ^= 0x5A;
  WriteBytes(tree_.root / "damaged-stub.exe", damaged);
  std::vector<std::uint8_t> unsealed = stub_;
  // Zero in this field means that no checksum was set. It gets its own wording, apart from a
  // checksum that is there but does not match.
  WriteU32(&unsealed, ChecksumOffset(image), 0);
  WriteBytes(tree_.root / "unsealed-stub.exe", unsealed);
  // Taken after the probe file was written and before the first run, so every case is compared
  // with the tree as it was handed over.
  const auto before = ReadTree(tree_.root / "runtime");
  for (const Case& c : cases) {
    // The foreign exe may be absent from a build, and its case is passed over then, since a
    // missing file would give a different message. The two altered stubs were written above, so
    // their cases do run. The size test comes first because some cases have no extra options to
    // look at.
    if (c.extra.size() == 2 && c.extra[0] == "--stub" && !std::filesystem::exists(c.extra[1])) continue;
    std::vector<std::filesystem::path> arguments = {tree_.root / "runtime", "-o", c.output};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Run(arguments), 1) << errors_;
    EXPECT_NE(errors_.find(c.reason), std::string::npos) << errors_;
    EXPECT_EQ(errors_.find("cannot be packed"), std::string::npos) << errors_;
    EXPECT_FALSE(std::filesystem::exists(c.output));
    std::filesystem::path partial = c.output;
    partial += ".partial";
    EXPECT_FALSE(std::filesystem::exists(partial));
    // Compared after each case, not once at the end, so a failure points at the run that touched
    // the tree.
    EXPECT_EQ(ReadTree(tree_.root / "runtime"), before);
  }
}

// A depfile asked for inside the tree is refused every time, and the tree stays as it was (it
// would become part of the next pack's tree).
TEST_F(PackWithStubTest, DepfileInsideTheTreeIsRefusedEveryTime) {
  const auto before = ReadTree(tree_.root / "runtime");
  // The second round shows that the first left nothing behind that would change the verdict, such
  // as a depfile already in place.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Run({tree_.root / "runtime", "-o", tree_.root / "Setup.exe", "--depfile", tree_.root / "runtime" / "setup.d"}), 1);
    EXPECT_NE(errors_.find("lies inside the runtime directory"), std::string::npos) << errors_;
    EXPECT_EQ(ReadTree(tree_.root / "runtime"), before);
    EXPECT_FALSE(std::filesystem::exists(tree_.root / "Setup.exe"));
  }
}

// The output's directory and the depfile's are made when they are missing.
TEST_F(PackWithStubTest, MissingOutputAndDepfileDirectoriesAreMade) {
  // Two directory levels are missing here and one for the depfile, so making just the last level
  // would not be enough.
  const std::filesystem::path setup = tree_.root / "out" / "new" / "Setup.exe";
  const std::filesystem::path depfile = tree_.root / "deps" / "setup.d";
  ASSERT_EQ(Run({tree_.root / "runtime", "-o", setup, "--depfile", depfile}), 0) << errors_;
  EXPECT_TRUE(std::filesystem::is_regular_file(setup));
  EXPECT_TRUE(std::filesystem::is_regular_file(depfile));
  EXPECT_EQ(Run({"--verify", setup}), 0) << errors_;

  // A pack that fails leaves no directory it made for nothing: one that holds the list of
  // refusals stays, one that would stay empty goes.
  std::filesystem::remove(tree_.At("runtime/QuillmarInstaller.exe"));
  // Without the installer the tree is refused, and that refusal writes its list beside the output.
  // The new directories hold a file now and have to stay.
  EXPECT_EQ(Run({tree_.root / "runtime", "--package-only", tree_.root / "fresh" / "deeper" / "p.bin"}), 1);
  EXPECT_FALSE(std::filesystem::exists(tree_.root / "fresh" / "deeper" / "p.bin"));
  EXPECT_TRUE(std::filesystem::is_regular_file(tree_.root / "fresh" / "deeper" / "p.bin.refused.txt"));
  // The installer is there again but has no MZ header. That refusal writes no list, so both
  // directories made for the output are empty and must go, "deeper" as well as "empty" itself.
  tree_.Write("runtime/QuillmarInstaller.exe", "no program");
  EXPECT_EQ(Run({tree_.root / "runtime", "--package-only", tree_.root / "empty" / "deeper" / "p.bin"}), 1);
  EXPECT_FALSE(std::filesystem::exists(tree_.root / "empty"));
}

TEST_F(PackWithStubTest, EveryRefusalIsNamedAndALongListGoesToAFile) {
  int made = 0;
  for (int i = 0; i < 150; ++i) {
    const std::string name = "runtime/bad" + std::to_string(i) + "|name";
    tree_.Write(name, "x");
    // Windows does not allow "|" in a name. Counting the files that really exist tells whether
    // this file system took them all, and the test is skipped otherwise.
    made += std::filesystem::exists(tree_.At(name)) ? 1 : 0;
  }
  if (made != 150) GTEST_SKIP() << "this file system cannot hold names with '|'";
  const std::filesystem::path output = tree_.root / "Setup.exe";
  EXPECT_EQ(Run({tree_.root / "runtime", "-o", output}), 1);
  const std::filesystem::path list = tree_.root / "Setup.exe.refused.txt";
  EXPECT_NE(errors_.find("(150 entries)"), std::string::npos) << errors_;
  // A long list is worded differently from a short one: standard error points to the file for all
  // 150 entries, while a single refusal is said to be "also" in the file.
  EXPECT_NE(errors_.find("all 150 are listed in " + list.string()), std::string::npos) << errors_;
  std::ifstream file(list);
  int lines = 0;
  // The search text includes the closing quote and colon after the name, so a line counts when it
  // names the whole file and goes on to a reason.
  for (std::string line; std::getline(file, line);) lines += line.find("|name\": ") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 150);
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(PackWithStubTest, WritesAnExecutableSetupThatListsAndExtractsToTheSameTree) {
  const std::filesystem::path setup = tree_.root / "Setup.exe";
  // The joined form --output=PATH, as opposed to -o PATH in the other tests, so both spellings are
  // covered.
  ASSERT_EQ(Run({tree_.root / "runtime", "--output=" + setup.string()}), 0) << errors_;
  EXPECT_NE(output_.find("packed 2 files, 2 directories into " + setup.string()), std::string::npos) << output_;
  // A "/" as preferred separator marks a POSIX system. Execute bits mean nothing on Windows, so
  // they are checked just here.
  if (std::filesystem::path::preferred_separator == '/') {
    const auto permissions = std::filesystem::status(setup).permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::owner_exec);
    EXPECT_EQ(permissions & std::filesystem::perms::others_exec, std::filesystem::perms::others_exec);
  }

  ASSERT_EQ(Run({"--list", setup}), 0) << errors_;
  EXPECT_NE(output_.find(setup.string() + ": package RT_RCDATA 101, "), std::string::npos) << output_;
  EXPECT_NE(output_.find("magic QMBK, compressedLength "), std::string::npos) << output_;
  EXPECT_NE(output_.find("Adler-32 matches"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("chunk index"), std::string::npos) << "one chunk needs no index: " << output_;
  char installerLine[64];
  // The size is right-aligned in 12 columns. The image has 64 + 4 + 20 + 240 = 328 bytes, and the
  // whole line takes 4 + 1 + 12 + 2 + 21 = 40 characters, well within the buffer.
  std::snprintf(installerLine, sizeof(installerLine), "file %12zu  QuillmarInstaller.exe", test::MinimalPe().size());
  EXPECT_NE(output_.find(installerLine), std::string::npos) << output_;
  // The size is in bytes, not characters: the two characters of the text take three bytes each in
  // UTF-8.
  EXPECT_NE(output_.find("file            6  数据/说明.txt"), std::string::npos) << output_;
  EXPECT_NE(output_.find("dir             0  empty/"), std::string::npos) << output_;

  const std::filesystem::path unpacked = tree_.root / "unpacked";
  ASSERT_EQ(Run({"--extract", setup, unpacked}), 0) << errors_;
  // Compares names, contents and the empty directory in one step, which closes the circle from
  // tree to setup and back.
  EXPECT_EQ(ReadTree(unpacked), ReadTree(tree_.root / "runtime"));
  EXPECT_EQ(Run({"--verify", setup}), 0) << errors_;
  // A successful --verify prints nothing on either stream; the exit code is the answer.
  EXPECT_EQ(output_ + errors_, "");
  // The target is now full from the extraction above. A second one is refused, so files already
  // there are not mixed with or replaced by those of the setup.
  EXPECT_EQ(Run({"--extract", setup, unpacked}), 1);
  EXPECT_NE(errors_.find("is not a new or empty directory"), std::string::npos) << errors_;
  // The bare stub is a valid executable without a package, which must be reported as such and not
  // as an empty listing.
  EXPECT_EQ(Run({"--list", tree_.root / "bin" / "quillmar-bootstrap.exe"}), 1);
  EXPECT_NE(errors_.find("it has no package"), std::string::npos) << errors_;
}

// A package of several chunks carries their index, and --list says so.
TEST_F(PackWithStubTest, ListsTheChunkIndexOfAPackageOfSeveralChunks) {
  // Two chunks hold 2 * 1048576 = 2097152 bytes, fewer than the 2500000 here, and three hold
  // 3145728, more than the whole archive. Hence the 3 chunks expected below.
  std::string data(2500000, '\0');
  // The multiplication spreads the values over the bytes without a random source, so the data is
  // the same in each run.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  tree_.Write("runtime/large.bin", data);
  const std::filesystem::path setup = tree_.root / "Setup.exe";
  ASSERT_EQ(Run({tree_.root / "runtime", "-o", setup}), 0) << errors_;
  ASSERT_EQ(Run({"--list", setup}), 0) << errors_;
  EXPECT_NE(output_.find("\n  chunk index: 3 chunks of 1048576 archive bytes\n"), std::string::npos) << output_;
  EXPECT_EQ(Run({"--verify", setup}), 0) << errors_;
}

// --compression lzma: LZMA2 in pieces of at least 4 MiB, the same bytes for any thread count,
// listed, extracted and verified through the same path as the default; a build without liblzma
// (the Windows one) refuses it before writing anything.
TEST_F(PackWithStubTest, LzmaSetupIsListedExtractedAndVerifiedLikeTheDefault) {
  // Two pieces cover 2 * 4194304 = 8388608 bytes, fewer than 9000000, so the archive needs a
  // third. The remainder by 40 keeps the data to 40 different byte values, which leaves something
  // to compress.
  std::string data(9000000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(((i * 2654435761u) >> 13) % 40 + 'a');
  tree_.Write("runtime/large.txt", data);
  const std::filesystem::path setup = tree_.root / "Setup.exe";
  // The exit code is kept and judged later, because it depends on the build: 1 without liblzma, 0
  // with it.
  const int packed = Run({tree_.root / "runtime", "-o", setup, "--compression", "lzma", "--threads", "1"});
  if (!Lzma2Available()) {
    EXPECT_EQ(packed, 1);
    EXPECT_NE(errors_.find("--compression lzma needs a packer built with liblzma"), std::string::npos) << errors_;
    EXPECT_FALSE(std::filesystem::exists(setup));
    return;
  }
  ASSERT_EQ(packed, 0) << errors_;
  EXPECT_NE(output_.find("liblzma"), std::string::npos) << output_;
  const std::filesystem::path again = tree_.root / "Again.exe";
  // Four threads instead of one, and the joined form of the option, for the same tree.
  ASSERT_EQ(Run({tree_.root / "runtime", "-o", again, "--compression=lzma", "--threads", "4"}), 0) << errors_;
  // The outputs have different names, so equal bytes also mean that a plain pack does not record
  // its output's name. Once a version field is given, the name does go into the file, as
  // VersionFieldsLeftOutNameTheProduct shows.
  EXPECT_EQ(ReadBytes(setup), ReadBytes(again)) << "the pieces depend on the thread count";
  ASSERT_EQ(Run({"--list", setup}), 0) << errors_;
  EXPECT_NE(output_.find("magic QMPK, version 1, codec 1 (LZMA2)"), std::string::npos) << output_;
  EXPECT_NE(output_.find("Adler-32 matches"), std::string::npos) << output_;
  EXPECT_NE(output_.find("\n  piece index: 3 pieces of 4194304 archive bytes\n"), std::string::npos) << output_;
  const std::filesystem::path unpacked = tree_.root / "unpacked";
  ASSERT_EQ(Run({"--extract", setup, unpacked}), 0) << errors_;
  EXPECT_EQ(ReadTree(unpacked), ReadTree(tree_.root / "runtime"));
  EXPECT_EQ(Run({"--verify", setup}), 0) << errors_;
  ASSERT_EQ(Run({"--list", setup}), 0) << errors_;
  EXPECT_NE(output_.find("\ncodec: lzma\nfilter: x86\nchunks: 3\n"), std::string::npos) << output_;
  // A damaged byte of the LZMA2 data (the middle of the file lies inside them) is refused.
  std::vector<std::uint8_t> damaged = ReadBytes(setup);
  // Flipping one bit is enough for --verify to fail. The copy gets its own name so that the intact
  // setup remains.
  damaged[damaged.size() / 2] ^= 0x10;
  WriteBytes(tree_.root / "Damaged.exe", damaged);
  EXPECT_EQ(Run({"--verify", tree_.root / "Damaged.exe"}), 1);
  // An unknown method is a wrong command line, hence 2, whereas a known method that this build
  // lacks gave 1 above.
  EXPECT_EQ(Run({tree_.root / "runtime", "-o", setup, "--compression", "zstd"}), 2);
  EXPECT_NE(errors_.find("--compression takes deflate or lzma: zstd"), std::string::npos) << errors_;
}

// The setting chosen for the tree reaches the package: a tree of 64-bit counts (whose E8/E9 low
// bytes the branch filter would take for calls) is packed without the filter, and its pieces
// decode to the tree through the bootstrap's path.
TEST_F(PackWithStubTest, LzmaSetupOfDataThatAreNoCodeGoesWithoutTheFilter) {
  if (!Lzma2Available()) GTEST_SKIP() << "this build has no LZMA2 encoder";
  // 6 MiB are 6291456 bytes, more than one piece of 4194304 and fewer than two, so the listing
  // shows 2 chunks.
  std::string counts(6u << 20, '\0');
  std::uint64_t count = 0;
  for (std::size_t at = 0; at + 8 <= counts.size(); at += 8) {
    // Each count is 200 to 279 larger than the one before. After 786432 counts the value is at
    // most 219414528, below 2^32, so the upper four bytes of each number are zero while the low
    // bytes run through all kinds of values.
    count += 200 + (at * 2654435761u >> 20) % 80;
    std::memcpy(&counts[at], &count, 8);
  }
  tree_.Write("runtime/counts.bin", counts);
  const std::filesystem::path setup = tree_.root / "Setup.exe";
  ASSERT_EQ(Run({tree_.root / "runtime", "-o", setup, "--compression", "lzma"}), 0) << errors_;
  ASSERT_EQ(Run({"--list", setup}), 0) << errors_;
  // The same option gave "filter: x86" for the tree in the test above, so the choice depends on
  // the contents and not on the command line.
  EXPECT_NE(output_.find("\ncodec: lzma\nfilter: none\nchunks: 2\n"), std::string::npos) << output_;
  const std::filesystem::path unpacked = tree_.root / "unpacked";
  ASSERT_EQ(Run({"--extract", setup, unpacked}), 0) << errors_;
  // A reader that undid a filter which was not applied would change bytes that look like calls,
  // and this comparison would fail.
  EXPECT_EQ(ReadTree(unpacked), ReadTree(tree_.root / "runtime"));
  EXPECT_EQ(Run({"--verify", setup}), 0) << errors_;
}

TEST_F(PackWithStubTest, ListsANameThatNeedsAPaxRecordOnceUnderItsWholeName) {
  std::string longName;
  // With ".txt" the name has 109 bytes. A ustar name field holds 100, and there is no "/" at which
  // the name could be split, so an extra record has to carry it.
  for (int i = 0; i < 35; ++i) longName += "长";  // 105 bytes: more than a ustar name holds
  tree_.Write("runtime/" + longName + ".txt", "pax\n");
  const std::filesystem::path setup = tree_.root / "Setup.exe";
  ASSERT_EQ(Run({tree_.root / "runtime", "-o", setup}), 0) << errors_;
  ASSERT_EQ(Run({"--list", setup}), 0) << errors_;
  EXPECT_NE(output_.find("file            4  " + longName + ".txt\n"), std::string::npos) << output_;
  // The record that carries the long name is a detail of the archive. It must show up neither
  // under its own name nor as an entry of another kind.
  EXPECT_EQ(output_.find("PaxHeader"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("other"), std::string::npos) << output_;
}

// One row of the elevation table. The label becomes part of the test's name, so it must be unique
// and made of letters and digits. The last field has a default, so rows that expect a note or the
// summary leave it out.
struct ElevationCase {
  const char* label;
  std::string installerLevel;  // empty: an installer without a manifest
  std::vector<std::filesystem::path> options;
  std::string setupLevel;
  std::string message;  // a part of the notes and summary
  bool onStandardError = false;  // a warning rather than a note or the summary
};

// WithParamInterface adds just the parameter. TestWithParam would bring in ::testing::Test a
// second time, since PackWithStubTest already derives from it.
class PackElevationTest : public PackWithStubTest, public ::testing::WithParamInterface<ElevationCase> {};

TEST_P(PackElevationTest, SetupAsksForWhatTheInstallerNeeds) {
  const ElevationCase& c = GetParam();
  // An empty level keeps the header-only installer from SetUp, which has no manifest. Otherwise it
  // is replaced by a copy of the stub whose manifest asks for that level.
  if (!c.installerLevel.empty()) WriteBytes(tree_.At("runtime/QuillmarInstaller.exe"), ExeAskingFor(c.installerLevel));
  const std::filesystem::path setup = tree_.root / "Setup.exe";
  std::vector<std::filesystem::path> arguments = {tree_.root / "runtime", "-o", setup};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  ASSERT_EQ(Run(arguments), 0) << errors_;
  // The level is read back from the written file, so this checks what Windows would find there and
  // not just what the packer says.
  EXPECT_EQ(ImageExecutionLevel(ReadBytes(setup)), c.setupLevel);
  EXPECT_NE((c.onStandardError ? errors_ : output_).find(c.message), std::string::npos) << output_ << errors_;
}

// The first four rows let the installer decide, with asInvoker when it has no manifest. In the
// last two an option overrules it. --as-invoker against an installer that needs an administrator
// still packs with exit 0, but warns on standard error.
INSTANTIATE_TEST_SUITE_P(
    Levels, PackElevationTest,
    ::testing::Values(
        ElevationCase{"PlainInstaller", "", {}, "asInvoker", "packed 2 files"},
        ElevationCase{"InstallerAsInvoker", "asInvoker", {}, "asInvoker", "packed 2 files"},
        ElevationCase{"InstallerRequiresAdministrator", "requireAdministrator", {}, "requireAdministrator",
                      "note: the setup asks for requireAdministrator, as QuillmarInstaller.exe's manifest does"},
        ElevationCase{"InstallerHighestAvailable", "highestAvailable", {}, "highestAvailable",
                      "asks for the highest available rights"},
        ElevationCase{"AsInvokerOverrides", "requireAdministrator", {"--as-invoker"}, "asInvoker",
                      "quillmar-pack: warning: QuillmarInstaller.exe's manifest asks for requireAdministrator, but "
                      "--as-invoker keeps the setup from asking: started without administrator rights it cannot start the "
                      "installer (error 740", true},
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
  // Help and version need neither a directory nor an output, and they must not count as wrong
  // command lines, which would give 2.
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(output_.find("Exit codes: 0 done; 1 "), std::string::npos) << output_;
  EXPECT_EQ(errors_, "");
  EXPECT_EQ(Run({"-h"}), 0);
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(output_.rfind("quillmar-pack ", 0), 0u) << output_;

  // More than 3 MiB make several chunks of 1 MiB, so there is enough work for progress lines to
  // appear if they were not held back.
  tree_.Write("runtime/QuillmarInstaller.exe", test::MinimalPe() + std::string(3u << 20, 'q'));
  EXPECT_EQ(Run({tree_.root / "runtime", "--package-only", tree_.root / "p.bin", "--quiet"}), 0);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(errors_, "");
  EXPECT_EQ(Run({tree_.root / "runtime", "--package-only", tree_.root / "q.bin", "--threads", "2"}), 0);
  EXPECT_EQ(errors_, "");  // no progress lines
  // Without --quiet there is exactly one line; a second one would mean that progress or a note got
  // into standard output.
  EXPECT_EQ(std::count(output_.begin(), output_.end(), '\n'), 1) << output_;  // one summary line
}

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// A setup made elsewhere whose archive holds a name the bootstrap refuses: --list, --verify and
// --extract go through the bootstrap's own name checks, fail, and --extract makes nothing.
TEST_F(PackWithStubTest, ExtractRefusesWhatTheBootstrapRefusesAndLeavesNothing) {
  // The archive is put together by hand because the packer itself would refuse a tree with the
  // name aux.txt.
  std::string tar;
  test::AppendEntry(&tar, "fine.txt", "abc");
  test::AppendEntry(&tar, "aux.txt", "abc");
  test::AppendEndMarker(&tar);
  const std::vector<std::uint8_t> archive(tar.begin(), tar.end());
  std::vector<std::uint8_t> stream;
  std::string error;
  ASSERT_TRUE(CompressZlibStream(archive.data(), archive.size(), CompressionSettings{}, &stream, nullptr, &error)) << error;
  EmbedResult setup;
  // The uncompressed size is passed along with the compressed stream. Apart from the one member
  // name the setup is well formed, so a failure below comes from that name and not from a broken
  // package.
  ASSERT_TRUE(EmbedPackage(stub_, BuildPackage(stream, static_cast<std::uint32_t>(archive.size())), EmbedOptions{}, &setup, &error))
      << error;
  WriteBytes(tree_.root / "Hostile.exe", setup.image);

  const std::string refusal = "its archive holds the member \"aux.txt\", which the bootstrap refuses";
  EXPECT_EQ(Run({"--list", tree_.root / "Hostile.exe"}), 1);
  // --list still prints the member before it fails, so one can see what the archive holds, and the
  // exit code tells that it is not accepted.
  EXPECT_NE(output_.find("file            3  aux.txt"), std::string::npos) << output_;
  EXPECT_NE(errors_.find(refusal), std::string::npos) << errors_;
  EXPECT_EQ(Run({"--verify", tree_.root / "Hostile.exe"}), 1);
  EXPECT_NE(errors_.find(refusal), std::string::npos) << errors_;
  const std::filesystem::path target = tree_.root / "out";
  EXPECT_EQ(Run({"--extract", tree_.root / "Hostile.exe", target}), 1);
  EXPECT_NE(errors_.find(refusal), std::string::npos) << errors_;
  // fine.txt stands before aux.txt in the archive and has an allowed name, yet neither it nor the
  // target directory may exist afterwards.
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// The lines of `text` that begin with `prefix`, in order.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline; it then ends where the text ends. For "a: 1\\nb: 2" the
    // first line ends at 4 and the second at 9, the size of the text.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    // Steps over the newline. After a last line without one, start is one past the size, which
    // also ends the loop.
    start = end + 1;
  }
  return lines;
}

// --list shows everything the packer put into the setup, one "key: value" line each, beside
// the lines it showed before.
TEST_F(PackWithStubTest, ListShowsWhatWasBranded) {
  // English sets two texts and German one, so the listing has to show per language which keys were
  // given.
  tree_.Write("en.txt", "caption = Example\nlaunch_failure = failed ({code})\n");
  tree_.Write("de.txt", "caption = Beispiel\n");
  WriteBytes(tree_.root / "product.ico", TestIconFile());
  const std::filesystem::path setup = tree_.root / "Example-Setup.exe";
  // "/quiet now" contains a space and is a single argument; it must come back as one silent-when
  // line. ProductName is the one version field given, and FileDescription is expected to take its
  // value from it.
  ASSERT_EQ(Run({tree_.root / "runtime", "-o", setup, "--texts", "en-US=" + tree_.At("en.txt").string(), "--texts",
                 "de=" + tree_.At("de.txt").string(), "--silent-when", "/S", "--silent-when", "/quiet now", "--icon",
                 tree_.root / "product.ico", "--version-info", "ProductName=Example Tool", "--version-language", "0409",
                 "--require-admin"}),
            0)
      << errors_;
  ASSERT_EQ(Run({"--list", setup}), 0) << errors_;
  // "en-US" has the language number 0409, while "de" names no region and gets 0007. The execution
  // level comes from --require-admin, since the installer in this tree has no manifest.
  const std::vector<std::string> expected = {
      "codec: deflate",
      "chunks: 1",
      "texts: 0409 en-US, 0007 de",
      "texts.0409: caption launch_failure",
      "texts.0007: caption",
      "silent-arguments: 2",
      "silent-when: /S",
      "silent-when: /quiet now",
      "icon: 48x48 256x256",
      "version-language: 0409 en-US",
      "version.FileDescription: Example Tool",
      "version.ProductName: Example Tool",
      "execution-level: requireAdministrator",
      "signature: none",
      "record: version 1",
      "setup-digest: matches",
      "package-digest: matches",
  };
  for (const std::string& line : expected) {
    // The newlines on both sides make this a match of the whole line: "chunks: 1" would otherwise
    // be found in "chunks: 12" too.
    EXPECT_NE(output_.find("\n" + line + "\n"), std::string::npos) << line << "\n" << output_;
  }
  // The lines shown before stay as they were.
  EXPECT_NE(output_.find("\n  manifest execution level: requireAdministrator\n"), std::string::npos) << output_;
  // The indented form with a space after "version" exists beside the "version.ProductName" form,
  // and both have to stay.
  EXPECT_NE(output_.find("\n  version ProductName: Example Tool\n"), std::string::npos) << output_;

  // Without branding the lines say what the stub carries.
  const std::filesystem::path plain = tree_.root / "Plain.exe";
  ASSERT_EQ(Run({tree_.root / "runtime", "-o", plain}), 0) << errors_;
  ASSERT_EQ(Run({"--list", plain}), 0) << errors_;
  // With no options these values come from the stub's own resources, among them its language and
  // its company name.
  for (const std::string& line : std::vector<std::string>{"texts: none", "silent-arguments: 0", "version-language: 0804 zh-CN",
                                 "execution-level: asInvoker", "version.CompanyName: Quillmar"}) {
    EXPECT_NE(output_.find("\n" + line + "\n"), std::string::npos) << line << "\n" << output_;
  }
  EXPECT_TRUE(LinesStartingWith(output_, "silent-when:").empty()) << output_;
  // Fatal if the count is wrong, because the next line takes element 0 and an empty list would
  // have none.
  ASSERT_EQ(LinesStartingWith(output_, "icon: ").size(), 1u) << output_;
  EXPECT_EQ(LinesStartingWith(output_, "icon: ")[0], "icon: 256x256 128x128 64x64 48x48 32x32 16x16");
}

// A version field left out names the product, not the toolkit: ProductName is the output's
// name, FileDescription the ProductName, no CompanyName, and the manifest's assembly version
// is the FileVersion in four numbers.
TEST_F(PackWithStubTest, VersionFieldsLeftOutNameTheProduct) {
  const std::filesystem::path setup = tree_.root / "Example-Setup.exe";
  // One version field is enough to switch from the stub's values to those of the product. The name
  // is taken from the output without its ".exe", and ProductVersion follows FileVersion.
  ASSERT_EQ(Run({tree_.root / "runtime", "-o", setup, "--version-info", "FileVersion=2.5"}), 0) << errors_;
  ASSERT_EQ(Run({"--list", setup}), 0) << errors_;
  for (const std::string& line : std::vector<std::string>{"version.ProductName: Example-Setup", "version.FileDescription: Example-Setup",
                                 "version.FileVersion: 2.5", "version.ProductVersion: 2.5",
                                 "version.OriginalFilename: Example-Setup.exe", "version.InternalName: Example-Setup"}) {
    EXPECT_NE(output_.find("\n" + line + "\n"), std::string::npos) << line << "\n" << output_;
  }
  EXPECT_TRUE(LinesStartingWith(output_, "version.CompanyName:").empty()) << output_;
  // Goes through every version line, so a field of the stub that was overlooked would be noticed
  // even if it is not in the list above.
  for (const std::string& line : LinesStartingWith(output_, "version.")) EXPECT_EQ(line.find("Quillmar"), std::string::npos) << line;

  const std::vector<std::uint8_t> image = ReadBytes(setup);
  PeImage pe;
  std::vector<ResourceItem> items;
  std::string error;
  // The resources are read only if the headers were parsed, since && stops at the first failure.
  // Both calls report through the same string, so the message belongs to the step that failed.
  ASSERT_TRUE(ParsePeImage(image, &pe, &error) && ReadResourceItems(image, pe, &items, &error)) << error;
  std::string manifest;
  for (const ResourceItem& item : items) {
    if (item.type.id == kResourceTypeManifest) manifest.assign(item.data.begin(), item.data.end());
  }
  EXPECT_NE(manifest.find("name=\"Example-Setup\" version=\"2.5.0.0\""), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("<description>Example-Setup</description>"), std::string::npos) << manifest;
  // The manifest carries a name and a description of its own beside the version resource, so it
  // has to be searched separately for the toolkit's name.
  EXPECT_EQ(manifest.find("Quillmar"), std::string::npos) << manifest;
}

}  // namespace
}  // namespace quillmar
