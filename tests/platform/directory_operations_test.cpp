// The platform layer's directory operations on wide paths: UTF-8 names converted, the prefixes
// made on the way to a path, and whole trees removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/directory_prefixes.h"
#include "platform/file_system.h"
#include "platform/tree_removal.h"
#include "tests/archive/scratch_files.h"

namespace quillmar {
namespace {

using test::KindOf;
using test::PathKind;

// Gathers the prefix ends in the order they are reported, which lets the cases check the order as
// well as the set. The 0 says that no leading part of the path counts as present already.
std::vector<size_t> DirectoryPrefixLengths(const WideString& path) {
  std::vector<size_t> lengths;
  ForEachDirectoryPrefix(path.data(), path.size(), 0, [&lengths](size_t end) { lengths.push_back(end); });
  return lengths;
}

// MakeListedParents on one path, as the extraction plan calls it.
void CreateParentDirectories(const WideString& path) {
  // This list of paths belongs to the helper, which must destroy it after use. AddSystemPath gives
  // back what MakeListedParents needs to find the path in that list, so the path is added first.
  // Nothing is returned, and a test learns the outcome only by looking at the disk.
  SystemPaths* paths = CreateSystemPaths();
  MakeListedParents(paths, AddSystemPath(paths, path));
  DestroySystemPaths(paths);
}

// ---- Utf8ToWide: the platform converter behind it, on either side ----

struct ConversionCase {
  const char* label;
  // A std::string rather than a pointer, because one case carries a NUL inside its bytes.
  std::string utf8;
  WideString expected;
};

class Utf8Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Utf8Conversion, Converts) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(Utf8ToWide(c.utf8), c.expected);
}

// The number of U+FFFD marks is part of what is expected. A cut but well-begun sequence gives one
// mark (E5 AE before x), while C0 AF gives two, ED A0 80 gives two and F4 90 80 80 gives three.
// "\x80" and "b" are separate literals because a hex escape would take the b as another digit. The
// NUL case passes its length, 5, since the literal alone would end at "ab" before the converter
// saw the rest.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Conversion,
    ::testing::Values(
        ConversionCase{"Empty", "", u""},
        ConversionCase{"Ascii", "QuillmarInstaller.exe", u"QuillmarInstaller.exe"},
        ConversionCase{"TwoByte", "caf\xC3\xA9", u"caf\u00E9"},
        ConversionCase{"ThreeByteChinese", "\xE5\xAE\x89\xE8\xA3\x85", u"\u5B89\u88C5"},
        ConversionCase{"FourByteSurrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        ConversionCase{"StrayContinuationThenGoesOn", "a\x80" "b", u"a\uFFFD" u"b"},
        ConversionCase{"InvalidLeadBytes", "\xFF\xFE" "x", u"\uFFFD\uFFFD" u"x"},
        ConversionCase{"TruncatedSequenceBeforeAscii", "\xE5\xAE" "x", u"\uFFFD" u"x"},
        ConversionCase{"TruncatedSequenceAtEnd", "x\xE5\xAE", u"x\uFFFD"},
        ConversionCase{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        ConversionCase{"OverlongThreeByte", "\xE0\x80\xAF", u"\uFFFD\uFFFD"},
        ConversionCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD"},
        ConversionCase{"BeyondLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        ConversionCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        ConversionCase{"StopsAtEmbeddedNul", std::string("ab\0cd", 5), u"ab"}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.label); });

// ---- The directory prefixes attempted on the way to a path ----

struct PrefixCase {
  const char* label;
  WideString path;
  // Whole prefixes without the separator that ends them, in the order they must be tried: a parent
  // comes before its child.
  std::vector<WideString> attempted;
};

// Turns lengths into readable text. For "a\b\c.txt" the lengths are 1 and 3, which give "a" and
// "a\b".
std::vector<WideString> AttemptedPrefixes(const WideString& path) {
  std::vector<WideString> prefixes;
  for (size_t length : DirectoryPrefixLengths(path)) prefixes.push_back(path.substr(0, length));
  return prefixes;
}

class DirectoryPrefixes : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(DirectoryPrefixes, AttemptedShortestFirst) {
  const PrefixCase& c = GetParam();
  EXPECT_EQ(AttemptedPrefixes(c.path), c.attempted);
}

// Each separator ends a prefix, except where that prefix would be empty or a bare drive. In
// "C:\a\b\c.txt" the separators stand at 2, 4 and 6; the one at 2 would give "C:" and is passed
// over, leaving lengths 4 and 6. Doubled separators are not merged, so "C:\a\" is attempted too,
// and "C:a" counts as a directory because more than the drive precedes its separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryPrefixes,
    ::testing::Values(
        PrefixCase{"DriveBackslashes", u"C:\\a\\b\\c.txt", {u"C:\\a", u"C:\\a\\b"}},
        PrefixCase{"DriveSlashes", u"C:/a/b/c.txt", {u"C:/a", u"C:/a/b"}},
        PrefixCase{"Relative", u"a\\b\\c.txt", {u"a", u"a\\b"}},
        PrefixCase{"LeadingSeparator", u"\\a\\b\\c.txt", {u"\\a", u"\\a\\b"}},
        PrefixCase{"EndsInSeparator", u"C:\\a\\b\\", {u"C:\\a", u"C:\\a\\b"}},
        PrefixCase{"FileAtDriveRoot", u"C:\\c.txt", {}},
        PrefixCase{"NoSeparator", u"c.txt", {}},
        PrefixCase{"SingleLeadingSeparator", u"\\c.txt", {}},
        PrefixCase{"MixedSeparators", u"C:\\a/b\\c.txt", {u"C:\\a", u"C:\\a/b"}},
        PrefixCase{"NetworkPath", u"\\\\s\\h\\d\\f", {u"\\", u"\\\\s", u"\\\\s\\h", u"\\\\s\\h\\d"}},
        PrefixCase{"DoubledSeparator", u"C:\\a\\\\b\\c.txt", {u"C:\\a", u"C:\\a\\", u"C:\\a\\\\b"}},
        PrefixCase{"DriveWithoutRoot", u"C:a\\b", {u"C:a"}},
        PrefixCase{"DirectoryEntryTarget", u"R\\dir\\", {u"R", u"R\\dir"}}),
    [](const ::testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.label); });

// The same rule on the system's own form of a path, where a prefix such as "\\?\" counts as
// present: what a file's parents are made from when its creation finds one missing.
struct SystemFormCase {
  const char* label;
  std::string path;  // narrow, as a POSIX path is; the rule is the same for 16-bit units
  // How many leading units count as present, so that no prefix ending within them is attempted.
  std::size_t from;
  std::vector<std::string> attempted;
};

class SystemFormPrefixes : public ::testing::TestWithParam<SystemFormCase> {};

TEST_P(SystemFormPrefixes, AttemptedShortestFirst) {
  const SystemFormCase& c = GetParam();
  std::vector<std::string> attempted;
  // The reported ends count from the start of the path and not from c.from, hence the substr from
  // 0.
  ForEachDirectoryPrefix(c.path.data(), c.path.size(), c.from,
                         [&](std::size_t end) { attempted.push_back(c.path.substr(0, end)); });
  EXPECT_EQ(attempted, c.attempted);
}

// With 4 units skipped, a drive is still recognised behind the prefix. In "\\?\C:\a\b\f" the
// separators after the prefix stand at 6, 8 and 10; 6 would end at the bare drive, so only 8 and
// 10 are attempted.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemFormPrefixes,
    ::testing::Values(
        SystemFormCase{"LongDrivePath", "\\\\?\\C:\\a\\b\\f", 4, {"\\\\?\\C:\\a", "\\\\?\\C:\\a\\b"}},
        SystemFormCase{"LongPathAtDriveRoot", "\\\\?\\C:\\f", 4, {}},
        SystemFormCase{"PosixPath", "/tmp/rt/a/f", 0, {"/tmp", "/tmp/rt", "/tmp/rt/a"}},
        SystemFormCase{"PosixDirectoryTarget", "/tmp/rt/d/", 0, {"/tmp", "/tmp/rt", "/tmp/rt/d"}}),
    [](const ::testing::TestParamInfo<SystemFormCase>& info) { return std::string(info.param.label); });

// ---- On the real file system ----

class ScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test::MakeScratchDirectory();
    // A fatal failure here keeps the test body from running. With an empty root, At would build
    // paths that start at a separator, outside any scratch directory.
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override { test::CleanUpTree(root); }

  WideString At(const WideString& relative) const { return root + u"\\" + relative; }
  // The fatal check inside returns from this helper only, and the test goes on after it.
  void File(const WideString& relative, const std::string& bytes = "x") {
    ASSERT_TRUE(test::WriteWholeFile(At(relative), bytes)) << test::Narrow(relative);
  }
  // Makes one level, so the tests create a parent before what it holds.
  void Dir(const WideString& relative) { ASSERT_TRUE(MakeDirectory(At(relative))) << test::Narrow(relative); }

  WideString root;
};

using CreateParentDirectoriesOnDisk = ScratchDirectory;

TEST_F(CreateParentDirectoriesOnDisk, CreatesEveryLevelButTheLast) {
  CreateParentDirectories(At(u"a\\b/c\\file.txt"));
  EXPECT_EQ(KindOf(At(u"a\\b\\c")), PathKind::kDirectory);
  EXPECT_EQ(KindOf(At(u"a\\b\\c\\file.txt")), PathKind::kMissing);
}

TEST_F(CreateParentDirectoriesOnDisk, TrailingSeparatorCreatesTheDirectoryItself) {
  CreateParentDirectories(At(u"x\\y\\"));
  EXPECT_EQ(KindOf(At(u"x\\y")), PathKind::kDirectory);
}

TEST_F(CreateParentDirectoriesOnDisk, ExistingLevelsAndFilesInTheWayAreHarmless) {
  Dir(u"a");
  File(u"blocker");
  CreateParentDirectories(At(u"a\\b\\f"));
  // A file stands where a directory is wanted, so the level below it cannot be made; the file must
  // survive the attempt.
  CreateParentDirectories(At(u"blocker\\c\\f"));
  EXPECT_EQ(KindOf(At(u"a\\b")), PathKind::kDirectory);
  EXPECT_EQ(KindOf(At(u"blocker")), PathKind::kFile);
  EXPECT_EQ(KindOf(At(u"blocker\\c")), PathKind::kMissing);
}

using RemoveTreeOnDisk = ScratchDirectory;

TEST_F(RemoveTreeOnDisk, MissingDirectoryDoesNothing) {
  File(u"keep");
  RemoveTree(At(u"missing"));
  EXPECT_EQ(test::ListTree(root), std::vector<WideString>{u"keep"});
}

TEST_F(RemoveTreeOnDisk, EmptyDirectoryIsRemoved) {
  Dir(u"empty");
  RemoveTree(At(u"empty"));
  EXPECT_EQ(KindOf(At(u"empty")), PathKind::kMissing);
}

TEST_F(RemoveTreeOnDisk, PathNamingAFileLeavesIt) {
  File(u"plain.txt", "content");
  RemoveTree(At(u"plain.txt"));
  std::string bytes;
  ASSERT_TRUE(test::ReadWholeFile(At(u"plain.txt"), &bytes));
  EXPECT_EQ(bytes, "content");
}

// Only the entries named exactly "." and ".." may be passed over in a listing. A check on the
// leading dots alone would leave "..data" behind, and t could not be removed while it still held
// something.
TEST_F(RemoveTreeOnDisk, RemovesNestedTreeWithDotNames) {
  Dir(u"t");
  Dir(u"t\\.config");
  File(u"t\\.config\\.settings");
  Dir(u"t\\..data");
  File(u"t\\..data\\..x");
  File(u"t\\..y");
  Dir(u"t\\a");
  Dir(u"t\\a\\b");
  Dir(u"t\\a\\b\\c");
  File(u"t\\a\\b\\c\\deep.bin");
  File(u"t\\a\\b\\\u5B89\u88C5.txt");
  File(u"t\\top.txt");
  RemoveTree(At(u"t"));
  EXPECT_EQ(KindOf(At(u"t")), PathKind::kMissing);
  EXPECT_TRUE(test::ListTree(root).empty());
}

// A directory whose names take several directory queries when they are read many at a time,
// and a chain of directories deeper than the levels that read that way (the deeper ones read
// one entry per query).
TEST_F(RemoveTreeOnDisk, WideAndDeepTreesGoWhole) {
  Dir(u"t");
  // The names are 41 to 43 units long, about 51,000 bytes in 16-bit units for all 600.
  for (int i = 0; i < 600; ++i) {
    const std::string name = "t\\an-entry-with-a-name-of-some-length-" + std::to_string(i) + ".txt";
    // Widening unit by unit is right because the name is plain ASCII.
    File(WideString(name.begin(), name.end()));
  }
  WideString deep = u"t";
  for (int level = 0; level < 24; ++level) {
    deep += u"\\level";
    Dir(deep);
    File(deep + u"\\inside.txt");
  }
  RemoveTree(At(u"t"));
  EXPECT_EQ(KindOf(At(u"t")), PathKind::kMissing);
  EXPECT_TRUE(test::ListTree(root).empty());
}

TEST_F(RemoveTreeOnDisk, ReadOnlyEntriesGoWithTheRest) {
  // A stale tree with read-only entries would otherwise stay for good and push every later run
  // onto another name.
  Dir(u"t");
  Dir(u"t\\a");
  Dir(u"t\\a\\b");
  File(u"t\\a\\b\\locked.txt", "locked");
  File(u"t\\a\\b\\sibling.txt");
  Dir(u"t\\sealed");
  File(u"t\\sealed\\inside.txt");
  File(u"t\\top.txt");
  // Set only after the whole tree exists, since a sealed directory may refuse new entries.
  test::SetReadOnly(At(u"t\\a\\b\\locked.txt"), true);
  test::SetReadOnly(At(u"t\\top.txt"), true);
  test::SetReadOnly(At(u"t\\sealed"), true);

  EXPECT_TRUE(TryRemoveTree(At(u"t")));

  EXPECT_EQ(KindOf(At(u"t")), PathKind::kMissing);
  EXPECT_TRUE(test::ListTree(root).empty());
}

TEST_F(RemoveTreeOnDisk, DirectoryLinkIsRemovedAsALink) {
  Dir(u"target");
  File(u"target\\kept.txt", "kept");
  Dir(u"target\\inner");
  File(u"target\\inner\\also.txt");
  Dir(u"t");
  File(u"t\\f");
  // The link's target lies beside t, so following the link would delete files that the final
  // listing expects.
  if (!test::MakeDirectoryLink(At(u"t\\link"), At(u"target"))) {
    GTEST_SKIP() << "this system cannot make a directory link here";
  }

  RemoveTree(At(u"t"));

  EXPECT_EQ(KindOf(At(u"t")), PathKind::kMissing);
  std::vector<WideString> expected = {u"target", u"target\\inner", u"target\\inner\\also.txt", u"target\\kept.txt"};
  EXPECT_EQ(test::ListTree(root), expected);
}

TEST_F(RemoveTreeOnDisk, DanglingDirectoryLinkIsRemoved) {
  Dir(u"t");
  // The target is never created, so the link has to be removed without opening what it points to.
  if (!test::MakeDirectoryLink(At(u"t\\dangling"), At(u"gone"))) {
    GTEST_SKIP() << "this system cannot make a directory link here";
  }
  RemoveTree(At(u"t"));
  EXPECT_TRUE(test::ListTree(root).empty());
}

TEST_F(RemoveTreeOnDisk, LinkToAFileIsRemovedAsALink) {
  File(u"outside.txt", "outside");
  Dir(u"t");
  if (!test::MakeDirectoryLink(At(u"t\\filelink"), At(u"outside.txt"))) {
    GTEST_SKIP() << "this system cannot make a link here";
  }
  RemoveTree(At(u"t"));
  EXPECT_EQ(KindOf(At(u"t")), PathKind::kMissing);
  EXPECT_EQ(test::ListTree(root), std::vector<WideString>{u"outside.txt"});
}

}  // namespace
}  // namespace quillmar
