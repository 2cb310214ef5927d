#include "tools/tree/runtime_tree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/packer/temp_tree.h"
#include "tools/tree/case_key.h"
#include "tools/tree/tar_writer.h"

namespace quillmar {
namespace {

// Keeps the order of the entries, since that order is part of what the tests compare.
std::vector<std::string> MemberNames(const RuntimeTree& tree) {
  std::vector<std::string> names;
  for (const TreeEntry& entry : tree.entries) names.push_back(entry.memberName);
  return names;
}

// The fragment has to lie within a single refusal; pieces spread over two of them do not count.
bool AnyRefusalContains(const std::vector<std::string>& refusals, const std::string& fragment) {
  return std::any_of(refusals.begin(), refusals.end(),
                     [&](const std::string& r) { return r.find(fragment) != std::string::npos; });
}

// One refusal per line, for the message of a failed check.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// GoogleTest makes a new fixture object for each test, so tree, listing and refusals start empty
// every time and no test sees another's files.
class RuntimeTreeTest : public ::testing::Test {
 protected:
  TempTree tree_;
  RuntimeTree listing_;
  std::vector<std::string> refusals_;

  // Call it after the files are written: it reads the disk as it is at that moment and fills
  // listing_ and refusals_.
  bool List() { return ListRuntimeTree(tree_.root, &listing_, &refusals_); }
};

// Directories come before what they hold, with a trailing '/', and every directory's children in
// byte order, so the archive is the same on every machine.
TEST_F(RuntimeTreeTest, ListsDepthFirstInByteOrder) {
  // Written out of order on purpose. In byte order 'Q' (0x51) comes before 'a' (0x61), and the
  // UTF-8 bytes of the Chinese name, from 0xE6 on, come last.
  tree_.Write("QuillmarInstaller.exe", "MZ");
  tree_.Write("b/z.txt", "z");
  tree_.Write("b/a.txt", "aa");
  tree_.Write("a.txt", "a");
  tree_.MakeDirectory("b/empty");
  tree_.Write("数据/文件.txt", "数据");
  ASSERT_TRUE(List()) << Joined(refusals_);
  EXPECT_EQ(MemberNames(listing_), (std::vector<std::string>{"QuillmarInstaller.exe", "a.txt", "b/", "b/a.txt",
                                                             "b/empty/", "b/z.txt", "数据/", "数据/文件.txt"}));
  EXPECT_EQ(listing_.fileCount, 5u);
  // In order: "MZ" 2, "z" 1, "aa" 2, "a" 1, and the two Chinese characters with three UTF-8 bytes
  // each, 6. Directories add nothing.
  EXPECT_EQ(listing_.fileBytes, 2u + 1 + 2 + 1 + 6);
  // Eight members with a 512-byte header each, five files whose content is padded to one 512-byte
  // block, and the two zero blocks that end a tar archive: 4096 + 2560 + 1024 = 7680.
  EXPECT_EQ(listing_.archiveSize, 8u * 512 + 5 * 512 + 1024);
}

TEST_F(RuntimeTreeTest, RefusesTreeWithoutInstaller) {
  tree_.Write("setup.exe", "MZ");
  // An installer in a subdirectory does not count, because only the root is searched for it.
  tree_.Write("sub/QuillmarInstaller.exe", "MZ");
  EXPECT_FALSE(List());
  EXPECT_TRUE(AnyRefusalContains(refusals_, "no regular file \"QuillmarInstaller.exe\" at its root")) << Joined(refusals_);
}

TEST_F(RuntimeTreeTest, RefusesInstallerThatIsADirectory) {
  tree_.MakeDirectory("QuillmarInstaller.exe");
  EXPECT_FALSE(List());
  EXPECT_TRUE(AnyRefusalContains(refusals_, "no regular file \"QuillmarInstaller.exe\"")) << Joined(refusals_);
}

// Names that no ustar split holds are packed with a pax record; the archive's size counts it.
TEST_F(RuntimeTreeTest, AcceptsNamesThatNeedAPaxRecord) {
  tree_.Write("QuillmarInstaller.exe", "MZ");
  std::string chinese;
  for (int i = 0; i < 35; ++i) chinese += "\xE6\x96\x87";  // 文, 105 bytes
  // One byte more than the 100 that a ustar name field holds, and without a '/' at which the rest
  // could move to the prefix field.
  tree_.Write(std::string(101, 'n'), "x");
  tree_.Write(chinese, "y");
  ASSERT_TRUE(List()) << Joined(refusals_);
  // 1024 for the end of the archive and 1024 for the installer's header and block. Each long name
  // takes four blocks: the pax header, the pax record, the member's own header and its content, so
  // 2048.
  EXPECT_EQ(listing_.archiveSize, 1024u + 1024u + 2 * 2048u);
}

TEST_F(RuntimeTreeTest, LongNamesTheBootstrapWouldRefuseAreStillRefused) {
  tree_.Write("QuillmarInstaller.exe", "MZ");
  // The bad part is the last component: CON is a device name on Windows even with an extension.
  // The long directory in front shows that the length of a name does not bypass this check.
  const std::string name = std::string(120, 'd') + "/CON.txt";
  tree_.Write(name, "x");
  if (!std::filesystem::is_regular_file(tree_.root / std::string(120, 'd') / "CON.txt")) {
    GTEST_SKIP() << "this file system cannot hold the name (Windows: a device)";
  }
  EXPECT_FALSE(List());
  EXPECT_TRUE(AnyRefusalContains(refusals_, "\"" + name + "\": cannot be unpacked on Windows")) << Joined(refusals_);
}

TEST_F(RuntimeTreeTest, AcceptsLongNameThatSplits) {
  tree_.Write("QuillmarInstaller.exe", "MZ");
  // 222 bytes in all, split at the last '/': the 121 bytes before it fit the 155-byte prefix
  // field, and the 100 bytes after it fill the name field exactly.
  const std::string name = std::string(60, 'a') + "/" + std::string(60, 'b') + "/" + std::string(100, 'f');
  tree_.Write(name, "x");
  ASSERT_TRUE(List()) << Joined(refusals_);
  // The deepest file is last, since 'Q' sorts before 'a' and directories come before what they
  // hold.
  EXPECT_EQ(listing_.entries.back().memberName, name);
}

TEST_F(RuntimeTreeTest, RefusesNamesDifferingOnlyInCase) {
  tree_.Write("QuillmarInstaller.exe", "MZ");
  tree_.Write("Data.txt", "1");
  tree_.Write("data.TXT", "2");
  // Three entries mean that the disk kept both spellings. Where it ignores case, the second write
  // lands in the first file and only two are there, which leaves nothing to refuse.
  if (std::distance(std::filesystem::directory_iterator(tree_.root), std::filesystem::directory_iterator()) != 3) {
    GTEST_SKIP() << "this file system ignores letter case itself";
  }
  EXPECT_FALSE(List());
  EXPECT_TRUE(AnyRefusalContains(refusals_, "only in letter case")) << Joined(refusals_);
}

// Every refusal is reported, not only the first, so a publisher fixes the tree in one go.
TEST_F(RuntimeTreeTest, ReportsEveryBadNameWithItsReason) {
  tree_.Write("QuillmarInstaller.exe", "MZ");
  tree_.Write("con.txt", "x");
  tree_.Write("sub/a?b", "x");
  tree_.Write("trail.", "x");
  // Checked before listing, because a name that the disk dropped or changed would make the count
  // of refusals below wrong.
  for (const char* name : {"con.txt", "sub/a?b", "trail."}) {
    if (!std::filesystem::is_regular_file(tree_.At(name))) GTEST_SKIP() << "this file system cannot hold " << name;
  }
  EXPECT_FALSE(List());
  EXPECT_TRUE(AnyRefusalContains(refusals_, "\"con.txt\": cannot be unpacked on Windows: the component \"con.txt\" is a reserved device name"))
      << Joined(refusals_);
  EXPECT_TRUE(AnyRefusalContains(refusals_, "\"sub/a?b\": cannot be unpacked on Windows: it holds '?'")) << Joined(refusals_);
  EXPECT_TRUE(AnyRefusalContains(refusals_, "\"trail.\"")) << Joined(refusals_);
  // Exactly one refusal for each bad name: none is reported twice, and the directory "sub" is not
  // blamed for the file in it.
  EXPECT_EQ(refusals_.size(), 3u) << Joined(refusals_);
}

TEST_F(RuntimeTreeTest, RefusesSymbolicLinks) {
  tree_.Write("QuillmarInstaller.exe", "MZ");
  tree_.Write("real.txt", "x");
  std::error_code error;
  // The overload with an error code does not throw, so a system that forbids links leads to a skip
  // and not to a failure.
  std::filesystem::create_symlink(tree_.At("real.txt"), tree_.At("link.txt"), error);
  if (error) GTEST_SKIP() << "this system makes no symbolic links: " << error.message();
  EXPECT_FALSE(List());
  EXPECT_TRUE(AnyRefusalContains(refusals_, "\"link.txt\": is a symbolic link")) << Joined(refusals_);
}

TEST_F(RuntimeTreeTest, RefusesFilesOfFourGibibytes) {
  tree_.Write("QuillmarInstaller.exe", "MZ");
  tree_.Write("huge.bin", "");
  std::error_code error;
  // 0x100000000 is 4 GiB exactly, the first size that no longer fits in 32 bits. The file has to
  // exist before it can be resized, hence the empty write above.
  std::filesystem::resize_file(tree_.At("huge.bin"), 0x100000000ull, error);  // sparse where the file system allows
  if (error) GTEST_SKIP() << "cannot make a 4 GiB file here: " << error.message();
  EXPECT_FALSE(List());
  EXPECT_TRUE(AnyRefusalContains(refusals_, "files of 4 GiB or more cannot be packed")) << Joined(refusals_);
}

// The refusal of a tree too large for one package names its largest files, largest first.
TEST_F(RuntimeTreeTest, RefusesArchiveOfFourGibibytesNamingTheLargestFiles) {
  tree_.Write("QuillmarInstaller.exe", "MZ");
  std::error_code error;
  const std::pair<const char*, std::uint64_t> files[] = {
      {"a.bin", 0x40000000ull}, {"media/b.bin", 0x80000000ull}, {"c.bin", 0x7FFFFFFFull}, {"d.bin", 1000},
      {"e.bin", 0x100000ull},   {"f.bin", 10},                  {"g.bin", 20}};
  for (const auto& [name, size] : files) {
    tree_.Write(name, "");
    std::filesystem::resize_file(tree_.At(name), size, error);  // sparse where the file system allows
    if (error) GTEST_SKIP() << "cannot make a 2 GiB file here: " << error.message();
  }
  EXPECT_FALSE(List());
  EXPECT_TRUE(AnyRefusalContains(refusals_, "the package holds at most 4 GiB - 1")) << Joined(refusals_);
  EXPECT_TRUE(AnyRefusalContains(refusals_, "; its largest files: \"media/b.bin\" (2147483648 bytes), \"c.bin\" "
                                            "(2147483647 bytes), \"a.bin\" (1073741824 bytes), \"e.bin\" (1048576 bytes), "
                                            "\"d.bin\" (1000 bytes)"))
      << Joined(refusals_);
  EXPECT_FALSE(AnyRefusalContains(refusals_, "\"g.bin\"")) << Joined(refusals_);
}

TEST_F(RuntimeTreeTest, RefusesMissingDirectory) {
  // Calls the function directly, because List() would pass the root, which exists.
  EXPECT_FALSE(ListRuntimeTree(tree_.root / "missing", &listing_, &refusals_));
  EXPECT_TRUE(AnyRefusalContains(refusals_, "is not a directory")) << Joined(refusals_);
}

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// Pairs of names that Windows file systems hold as one name or as two: each UTF-16 unit is
// compared by its Unicode simple uppercase, beyond ASCII too, without full case mappings.
struct CasePairCase {
  const char* first;
  const char* second;
  // True when Windows would hold the two names as one, so that the tree has to be refused.
  bool collide;
};

class CaseCollision : public ::testing::TestWithParam<CasePairCase> {};

TEST_P(CaseCollision, FollowsSimpleUppercase) {
  const CasePairCase& c = GetParam();
  // The keys are compared first, without the disk, so this half of the test runs even where the
  // file system forces a skip below.
  EXPECT_EQ(CaseInsensitiveKey(c.first) == CaseInsensitiveKey(c.second), c.collide) << c.first << " / " << c.second;

  TempTree tree;
  tree.Write("QuillmarInstaller.exe", "MZ");
  // The pair lies in a subdirectory, so the check has to work below the root as well.
  tree.Write(std::string("d/") + c.first, "1");
  tree.Write(std::string("d/") + c.second, "2");
  std::error_code error;
  // Two questions: whether each name can be found again, and whether both lead to the same file.
  // Either result means that the disk cannot hold the pair as two files.
  if (!std::filesystem::exists(tree.At(std::string("d/") + c.first), error) ||
      !std::filesystem::exists(tree.At(std::string("d/") + c.second), error) ||
      std::filesystem::equivalent(tree.At(std::string("d/") + c.first), tree.At(std::string("d/") + c.second), error)) {
    GTEST_SKIP() << "this file system holds the two names as one itself";
  }
  RuntimeTree listing;
  std::vector<std::string> refusals;
  // The listing has to agree with the keys in both directions: a colliding pair is refused for its
  // letter case, and any other pair makes a tree that is accepted without such a refusal.
  EXPECT_EQ(ListRuntimeTree(tree.root, &listing, &refusals), !c.collide) << Joined(refusals);
  EXPECT_EQ(AnyRefusalContains(refusals, "only in letter case"), c.collide) << Joined(refusals);
}

// Pairs marked true share one uppercase per UTF-16 unit. The pairs marked false would collide only
// under a wider rule, such as mapping one letter to two or joining surrogates into one character,
// and refusing those would reject trees that Windows can hold.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CaseCollision,
    ::testing::Values(CasePairCase{"A.txt", "a.txt", true}, CasePairCase{"Ä.txt", "ä.txt", true},
                      CasePairCase{"ΣΟΦΊΑ", "σοφία", true}, CasePairCase{"Жук", "жук", true},
                      CasePairCase{"ǅ", "ǆ", true},           // titlecase and lowercase share the uppercase Ǆ
                      CasePairCase{"ſ", "s", true},            // long s upper-cases to S
                      CasePairCase{"ß", "SS", false},          // only the full mapping makes SS
                      CasePairCase{"ﬀ", "FF", false},          // ligature: no simple uppercase
                      CasePairCase{"Ａ", "ａ", true},           // fullwidth letters
                      CasePairCase{"𐐀", "𐐨", false},           // outside the BMP: surrogates have no case
                      CasePairCase{"数据", "數據", false}));

// Each refusal says what to do about it, and a name that a terminal would act on or could not
// show is printed with its bytes escaped.
struct RemedyCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // or underscores.
  const char* label;
  std::vector<std::string> files;  // written with content "x" ('/'-terminated: a directory)
  std::string link;                // when not empty: a symbolic link of this name to the first file
  std::string expected;            // one refusal holds this
};

class RefusalRemedy : public ::testing::TestWithParam<RemedyCase> {};

TEST_P(RefusalRemedy, SaysWhatToDo) {
  const RemedyCase& c = GetParam();
  TempTree tree;
  // Turning the name into a path or creating the file may throw where the system does not accept
  // its bytes, as with the invalid UTF-8 row. That is a limit of the machine, so the test is
  // skipped.
  try {
    for (const std::string& name : c.files) {
      if (name.back() == '/') {
        tree.MakeDirectory(name);
      } else {
        tree.Write(name, "x");
      }
    }
  } catch (const std::exception& error) {
    GTEST_SKIP() << "this system cannot name such a file: " << error.what();
  }
  // Skipped where the file system changes a name (drops a trailing dot) or holds two as one.
  std::vector<std::string> held;
  // Reads back every name as UTF-8 with '/' between components and a '/' after directories, the
  // same form the table uses, so the two can be compared as plain bytes.
  for (const auto& item : std::filesystem::recursive_directory_iterator(tree.root)) {
    const std::u8string name = item.path().lexically_relative(tree.root).generic_u8string();
    held.emplace_back(std::string(name.begin(), name.end()) + (item.is_directory() ? "/" : ""));
  }
  for (const std::string& name : c.files) {
    if (std::find(held.begin(), held.end(), name) == held.end() &&
        std::find(held.begin(), held.end(), name + "/") == held.end()) {
      GTEST_SKIP() << "this file system does not hold the name " << name << " as it is";
    }
  }
  if (!c.link.empty()) {
    std::error_code error;
    // The link is made only after the comparison of names, and it points to the first file of the
    // row, so that file must be listed before any other.
    std::filesystem::create_symlink(tree.At(c.files[0]), tree.At(c.link), error);
    if (error) GTEST_SKIP() << "this system makes no symbolic links: " << error.message();
  }
  RuntimeTree listing;
  std::vector<std::string> refusals;
  EXPECT_FALSE(ListRuntimeTree(tree.root, &listing, &refusals));
  EXPECT_TRUE(AnyRefusalContains(refusals, c.expected)) << Joined(refusals);
}

// In the control character row the literal is split after \x01 because a hexadecimal escape takes
// in all the digits that follow, and "\x01b" would be the single character 0x1B. The expected
// texts hold a doubled backslash: they describe the printed escape, not the raw byte.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusalRemedy,
    ::testing::Values(
        RemedyCase{"InstallerInOtherCase", {"quillmarinstaller.exe"}, "",
                   "at its root; the bootstrap starts that program. \"quillmarinstaller.exe\" differs from it only in "
                   "letter case: rename it to QuillmarInstaller.exe"},
        RemedyCase{"InstallerIsADirectory", {"QuillmarInstaller.exe/"}, "",
                   "\"QuillmarInstaller.exe\" is a directory: put the installer program there under that name"},
        RemedyCase{"InstallerBelowTheRoot", {"bin/QuillmarInstaller.exe"}, "",
                   "\"bin/QuillmarInstaller.exe\" lies below the root: give the directory that holds it as the runtime "
                   "directory, or move it up"},
        RemedyCase{"NoInstaller", {"setup.exe"}, "",
                   "at its root; the bootstrap starts that program: put the installer program there under that name"},
        RemedyCase{"Link", {"QuillmarInstaller.exe", "data.txt"}, "link.txt",
                   "\"link.txt\": is a symbolic link; the bootstrap unpacks only directories and regular files: copy the "
                   "link's target in its place"},
        RemedyCase{"NamesDifferingInCase", {"QuillmarInstaller.exe", "Read.txt", "read.txt"}, "",
                   "only in letter case, which Windows does not tell apart; rename one of the two"},
        RemedyCase{"NameWindowsChanges", {"QuillmarInstaller.exe", "trail."}, "",
                   "ends in a dot or blank, which Windows strips from file names; rename it to a name Windows keeps"},
        RemedyCase{"ControlCharacterEscaped", {"QuillmarInstaller.exe", "a\x01" "b"}, "",
                   "\"a\\x01b\": cannot be unpacked on Windows: it holds a control character (code 1); rename it"},
        RemedyCase{"InvalidByteEscaped", {"QuillmarInstaller.exe", "\xff.txt"}, "",
                   "\"\\xff.txt\": cannot be unpacked on Windows: it is not valid UTF-8; rename it"}),
    [](const ::testing::TestParamInfo<RemedyCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// ---- Identical files: each later one becomes a link to the first with its bytes ----

struct IdenticalCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;  // name, content (besides the installer)
  std::vector<std::pair<std::string, std::string>> links;  // name, the earlier file it links to; archive order
};

class IdenticalFiles : public ::testing::TestWithParam<IdenticalCase> {};

TEST_P(IdenticalFiles, LaterCopiesLinkToTheFirst) {
  const IdenticalCase& c = GetParam();
  TempTree tree;
  tree.Write("QuillmarInstaller.exe", "MZ installer");
  for (const auto& [name, content] : c.files) tree.Write(name, content);
  RuntimeTree listing;
  std::vector<std::string> refusals;
  ASSERT_TRUE(ListRuntimeTree(tree.root, &listing, &refusals)) << Joined(refusals);
  std::vector<std::pair<std::string, std::string>> links;
  std::uint64_t archiveSize = 1024;
  for (const TreeEntry& entry : listing.entries) {
    if (!entry.linkName.empty()) links.emplace_back(entry.memberName, entry.linkName);
    archiveSize += TarMemberSpan(entry.memberName, entry.linkName.empty() ? entry.size : 0, entry.linkName);
  }
  EXPECT_EQ(links, c.links);
  EXPECT_EQ(listing.linkCount, c.links.size());
  EXPECT_EQ(listing.fileCount, c.files.size() + 1);  // links are files of the tree
  EXPECT_EQ(listing.archiveSize, archiveSize);
  for (const TreeEntry& entry : listing.entries) {
    const bool first = std::any_of(c.links.begin(), c.links.end(), [&](const auto& l) { return l.second == entry.memberName; });
    EXPECT_EQ(entry.hasCopies, first) << entry.memberName;
  }
}

const std::string kLongName = std::string(40, 'l') + "/" + std::string(120, 'o') + ".bin";  // only a pax path holds it
const std::string kBig(70000, 'b');

INSTANTIATE_TEST_SUITE_P(
    Cases, IdenticalFiles,
    ::testing::Values(
        IdenticalCase{"SameBytesOtherNames", {{"a.txt", "same"}, {"b.txt", "same"}}, {{"b.txt", "a.txt"}}},
        IdenticalCase{"SameSizeOtherBytes", {{"a.txt", "abcd"}, {"b.txt", "abce"}}, {}},
        IdenticalCase{"ThreeCopies", {{"x", "copy"}, {"y", "copy"}, {"z", "copy"}}, {{"y", "x"}, {"z", "x"}}},
        IdenticalCase{"TwoPairsOfOneSize",
                      {{"a", "1111"}, {"b", "2222"}, {"c", "2222"}, {"d", "1111"}},
                      {{"c", "b"}, {"d", "a"}}},
        IdenticalCase{"InSubdirectories",
                      {{"d1/a.bin", kBig}, {"d2/e/a.bin", kBig}, {"b.bin", kBig}},
                      {{"d1/a.bin", "b.bin"}, {"d2/e/a.bin", "b.bin"}}},
        IdenticalCase{"LongNamesBothWays",
                      {{kLongName, kBig}, {"z/" + std::string(130, 'q') + "/copy.bin", kBig}, {"m.bin", kBig}},
                      {{"m.bin", kLongName}, {"z/" + std::string(130, 'q') + "/copy.bin", kLongName}}},
        IdenticalCase{"EmptyFilesStayFiles", {{"e1", ""}, {"e2", ""}}, {}},
        IdenticalCase{"ACopyOfTheInstaller", {{"setup/QuillmarInstaller.exe", "MZ installer"}},
                      {{"setup/QuillmarInstaller.exe", "QuillmarInstaller.exe"}}}),
    [](const ::testing::TestParamInfo<IdenticalCase>& info) { return std::string(info.param.label); });

// Two names of one file (a hard link in the tree) are one file's bytes twice.
TEST(IdenticalFilesOfOneFile, HardLinkInTheTreeIsStoredOnce) {
  TempTree tree;
  tree.Write("QuillmarInstaller.exe", "MZ");
  tree.Write("a.dll", "library");
  std::error_code error;
  std::filesystem::create_hard_link(tree.At("a.dll"), tree.At("b.dll"), error);
  if (error) GTEST_SKIP() << "this file system makes no hard links: " << error.message();
  RuntimeTree listing;
  std::vector<std::string> refusals;
  ASSERT_TRUE(ListRuntimeTree(tree.root, &listing, &refusals)) << Joined(refusals);
  EXPECT_EQ(listing.linkCount, 1u);
  EXPECT_EQ(listing.entries.back().linkName, "a.dll");
}

}  // namespace
}  // namespace quillmar
