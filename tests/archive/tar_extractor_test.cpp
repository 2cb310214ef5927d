/*
 * Builds tar archives in memory, extracts them into a scratch directory and compares the resulting
 * tree, the file contents, the return value and the shared progress value with what the entries
 * call for. Progress starts at 5 and rises to 5 + 90 * (end of the last finished entry) / (archive
 * length), in whole numbers, so many expectations are worked out from archive sizes in 512-byte
 * blocks. The Extraction tests run once per writer count, while the suites for damaged headers and
 * refused names vary the archive instead. Those suites frame the bad entry with before.txt and
 * after.txt: the first must be there afterwards and the second must not. Where a name could lead
 * out of the runtime directory, the scratch directory around it is listed, so that a stray file
 * shows up.
 */
#include "archive/tar_extractor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/extraction_plan.h"
#include "platform/file_system.h"
#include "tests/archive/extraction_fixture.h"
#include "tests/archive/scratch_files.h"
#include "tests/archive/ustar_writer.h"

namespace quillmar {
namespace {

using test::AppendDirectory;
using test::AppendEndMarker;
using test::AppendEntry;
using test::KindOf;
using test::PathKind;

// Archives carry names in UTF-8 while the tree is listed in UTF-16, so each name is spelled both
// ways. The first character is the three bytes E5 AE 89 here and the single unit 5B89 in the wide
// form; change the two spellings together.
const std::string kChineseDirectory = "\xE5\xAE\x89\xE8\xA3\x85";             // 安装
const std::string kChineseFile = "\xE7\xA8\x8B\xE5\xBA\x8F.txt";             // 程序.txt
const WideString kChineseDirectoryWide = u"\u5B89\u88C5";
const WideString kChineseFileWide = u"\u7A0B\u5E8F.txt";

// Repeatable bytes for a size and seed; the unsigned arithmetic wraps at 32 bits by design. The
// top byte of the state is used because the low byte of such a generator repeats every 256 steps:
// pieces of 1 MiB would then be identical, and a file with two pieces swapped would still compare
// equal.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The runtime directory is `rt` inside a scratch directory (extraction_fixture.h).
class ExtractionBase : public test::ExtractionFixture {
 protected:
  // `relative` uses backslashes and has no leading one, the same form in which Tree() lists its
  // paths.
  WideString At(const WideString& relative) const { return runtime + u"\\" + relative; }
  // ASSERT_TRUE cannot be used in a function that returns a value, so an unreadable file is
  // recorded as a failure and the caller goes on to compare whatever `bytes` holds.
  std::string Content(const WideString& relative) const {
    std::string bytes;
    EXPECT_TRUE(test::ReadWholeFile(At(relative), &bytes)) << test::Narrow(relative);
    return bytes;
  }
  // The listing names directories as well as files and comes in sorted order, so an expected list
  // has to be sorted too before it is compared.
  std::vector<WideString> Tree() const { return test::ListTree(runtime); }
};

// Every case runs with the extracting thread alone and with a pool of writer threads.
class Extraction : public ExtractionBase, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  // The parameter is stored after the base class has done its set-up, so it has the last word on
  // `writers`. The other suites built on ExtractionBase do not set the count themselves.
  void SetUp() override {
    ExtractionBase::SetUp();
    writers = GetParam();
  }
};

// Mixes the ordinary kinds of entry in one archive: directories with and without a trailing slash,
// an empty file, a file whose parents are never listed, and a name beyond ASCII.
TEST_P(Extraction, WritesDirectoriesAndFilesByteForByte) {
  const std::string big = Pattern(5 * 1024 * 1024 / 2, 1);  // written in three requests
  const std::string small = Pattern(700, 2);
  std::string archive;
  AppendDirectory(&archive, "bin/");
  AppendEntry(&archive, "bin/QuillmarInstaller.exe", small);
  AppendEntry(&archive, "bin/empty.dat", "");
  AppendEntry(&archive, "data/deep/nested/big.bin", big);  // parents have no entries
  AppendEntry(&archive, kChineseDirectory + "/" + kChineseFile, "\xE4\xBD\xA0\xE5\xA5\xBD");
  // NUL is the type flag that tar formats before ustar gave to regular files, so this entry must
  // come out as a file just like one flagged '0'.
  AppendEntry(&archive, "old-style", "nul type flag", '\0');
  AppendDirectory(&archive, "empty-dir");  // no trailing '/'
  AppendEndMarker(&archive);

  ASSERT_TRUE(Extract(archive));

  std::vector<WideString> expected = {
      u"bin",
      u"bin\\QuillmarInstaller.exe",
      u"bin\\empty.dat",
      u"data",
      u"data\\deep",
      u"data\\deep\\nested",
      u"data\\deep\\nested\\big.bin",
      u"empty-dir",
      u"old-style",
      kChineseDirectoryWide,
      kChineseDirectoryWide + u"\\" + kChineseFileWide,
  };
  // Strings compare by code unit: "QuillmarInstaller.exe" goes before "empty.dat" because capitals
  // come first, and the names starting with 5B89 go after every ASCII one.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Tree(), expected);
  EXPECT_EQ(KindOf(At(u"empty-dir")), PathKind::kDirectory);
  EXPECT_EQ(Content(u"bin\\QuillmarInstaller.exe"), small);
  EXPECT_EQ(Content(u"bin\\empty.dat"), "");
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 2.5 MiB, as
  // EXPECT_EQ would.
  EXPECT_TRUE(Content(u"data\\deep\\nested\\big.bin") == big);
  EXPECT_EQ(Content(kChineseDirectoryWide + u"\\" + kChineseFileWide), "\xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_EQ(Content(u"old-style"), "nul type flag");
  // The end marker's two blocks follow the last entry: 90 * next / length stays below 90.
  EXPECT_EQ(progress.load(), 5 + static_cast<int>(90 * (archive.size() - 1024) / archive.size()));
}

// The old content is longer than the new one: a file opened without being cut to zero length would
// read "new" followed by 4997 leftover 'o' bytes.
TEST_P(Extraction, ReplacesAnExistingFile) {
  ASSERT_TRUE(test::WriteWholeFile(At(u"config.ini"), std::string(5000, 'o')));
  std::string archive;
  AppendEntry(&archive, "config.ini", "new");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Content(u"config.ini"), "new");
}

// A directory that is there already keeps its contents, "./" stands for the runtime directory
// itself and adds nothing, and the leading "./" of a file name is dropped.
TEST_P(Extraction, ExistingDirectoryAndDotEntriesChangeNothing) {
  ASSERT_TRUE(MakeDirectory(At(u"d")));
  ASSERT_TRUE(test::WriteWholeFile(At(u"d\\keep"), "keep"));
  std::string archive;
  AppendDirectory(&archive, "d/");
  AppendDirectory(&archive, "./");
  AppendEntry(&archive, "./top.txt", "top");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Tree(), (std::vector<WideString>{u"d", u"d\\keep", u"top.txt"}));
}

// An empty file entry named "." has nothing to lose, so it is skipped with success. The same name
// with data is a failure, see RegularNamedDotWithData below.
TEST_P(Extraction, EntriesNamedDotWithoutDataArePassedOver) {
  std::string archive;
  AppendEntry(&archive, ".", "");
  AppendEntry(&archive, "after.txt", "after");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Tree(), std::vector<WideString>{u"after.txt"});
}

// A skipped entry does not move the progress. Had its end counted, 512 of the 1536 bytes would
// have given 5 + 30 = 35.
TEST_P(Extraction, DotEntryAloneLeavesProgressAlone) {
  std::string archive;
  AppendDirectory(&archive, ".");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(progress.load(), 5);
  EXPECT_TRUE(Tree().empty());
}

TEST_P(Extraction, OtherTypeFlagsCreateNothingAndAreSteppedOver) {
  std::string archive;
  // In ustar '2' is a symbolic link, '3' and '4' are devices, '6' is a FIFO and '7' a contiguous
  // file; 'g' is the pax global header, and 'K' and 'V' are GNU's long link target and volume
  // label. Each is followed by a regular file, which shows that the walk found the next header
  // again.
  const char flags[] = {'2', '3', '4', '6', '7', 'g', 'K', 'V'};
  int index = 0;
  for (char flag : flags) {
    std::string member = std::string("special-") + flag;
    // Each one carries data that, if it were read as a header, would name another file.
    std::string data;
    // A complete entry of its own, header and data block, so a walk that moved on by one block
    // instead of by the member's size would find a valid header here and create "wrong-2" and the
    // like.
    AppendEntry(&data, "wrong-" + std::string(1, flag), "wrong");
    AppendEntry(&archive, member, data, flag);
    AppendEntry(&archive, "file-" + std::to_string(index++), "ok");
  }
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  std::vector<WideString> expected;
  for (int i = 0; i < index; ++i) {
    std::string name = "file-" + std::to_string(i);
    expected.push_back(WideString(name.begin(), name.end()));
  }
  // With the eight flags the names are in order already; from eleven on, "file-10" would sort
  // before "file-2".
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Tree(), expected);
}

// ---- Extended headers: GNU long names and pax records ----

const std::string kLongDirectory = std::string(120, 'd') + "/" + kChineseDirectory;  // no ustar split fits it
const WideString kLongDirectoryWide = WideString(120, u'd') + u"\\" + kChineseDirectoryWide;

// The name reaches 282 bytes, more than the 100 and 155 bytes of the two ustar name fields
// together. The names in the entries' own headers, "truncated-dir/" and "truncated-file", must not
// appear in the tree, and plain.txt shows that a long name is used up by the entry after it.
TEST_P(Extraction, GnuLongNameNamesTheNextEntry) {
  const std::string longFile = kLongDirectory + "/" + std::string(150, 'f') + ".txt";
  std::string archive;
  test::AppendLongName(&archive, kLongDirectory + "/");
  AppendDirectory(&archive, "truncated-dir/");
  test::AppendLongName(&archive, longFile);
  AppendEntry(&archive, "truncated-file", "long");
  AppendEntry(&archive, "plain.txt", "plain");  // the long name applies to one entry only
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  const WideString fileWide = kLongDirectoryWide + u"\\" + WideString(150, u'f') + u".txt";
  EXPECT_EQ(Tree(), (std::vector<WideString>{WideString(120, u'd'), kLongDirectoryWide, fileWide, u"plain.txt"}));
  EXPECT_EQ(Content(fileWide), "long");
}

TEST_P(Extraction, PaxPathAndSizeDescribeTheNextEntry) {
  const std::string longFile = kLongDirectory + "/" + kChineseFile;
  const std::string content(3000, 'c');
  std::string archive;
  // Records with no bearing on the extraction, mtime and uname, stand around the two that matter,
  // so the reader has to step over them by their lengths.
  test::AppendPaxHeader(&archive, test::PaxRecord("mtime=1.5") + test::PaxRecord("path=" + longFile) +
                                      test::PaxRecord("size=3000") + test::PaxRecord("uname=someone"));
  // The ustar size field of the entry holds a form the pax size stands in for.
  test::UstarHeaderFields fields;
  fields.name = "short-name";
  // The binary size form: the top bit of the first byte marks it, and the last two bytes 0B B8 are
  // 3000. The explicit length of 12 is needed because the literal contains NUL bytes, at which a
  // plain conversion would stop.
  fields.sizeField = std::string("\x80\0\0\0\0\0\0\0\0\0\x0B\xB8", 12);
  archive += test::UstarHeader(fields);
  archive += content;
  // Fills the last data block: 3000 % 512 is 440, so 72 bytes follow. The outer modulo makes the
  // padding 0, not 512, when the content already ends on a block boundary.
  archive.append((512 - content.size() % 512) % 512, '\0');
  AppendEntry(&archive, "after.txt", "after");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  const WideString fileWide = kLongDirectoryWide + u"\\" + kChineseFileWide;
  std::vector<WideString> expected = {WideString(120, u'd'), kLongDirectoryWide, fileWide, u"after.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Tree(), expected);
  EXPECT_EQ(Content(fileWide), content);
}

// A pax size larger than the ustar field says: the data is the file's, never walked as headers.
TEST_P(Extraction, PaxSizeKeepsADataBlockFromBeingReadAsAHeader) {
  // `inner` is one header and one data block, 1024 bytes, while the ustar field of carrier.bin
  // says 0. A walk that trusted the field would take the first block of `inner` for the next
  // header and create planted.txt. Being whole blocks, `inner` needs no padding after it.
  std::string inner;
  AppendEntry(&inner, "planted.txt", "planted");
  std::string archive;
  test::AppendPaxHeader(&archive, test::PaxRecord("size=" + std::to_string(inner.size())));
  test::UstarHeaderFields fields;
  fields.name = "carrier.bin";
  fields.size = 0;
  archive += test::UstarHeader(fields);
  archive += inner;
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Tree(), std::vector<WideString>{u"carrier.bin"});
  EXPECT_EQ(Content(u"carrier.bin"), inner);
}

// None of these extended headers may rename a file: a 'K' name is a link target, the path in a
// global header is not applied, and the path meant for the link "symbolic" must be used up by it
// although the link creates nothing. Otherwise last.txt would come out as "long-link".
TEST_P(Extraction, LongLinkTargetsOfSymbolicLinksAndGlobalHeadersChangeNoName) {
  std::string archive;
  test::AppendLongName(&archive, std::string(200, 't'), 'K');
  AppendEntry(&archive, "a-link", "", '2');
  test::AppendPaxHeader(&archive, test::PaxRecord("path=global-name"), 'g');
  AppendEntry(&archive, "own-name.txt", "own");
  test::AppendPaxHeader(&archive, test::PaxRecord("linkpath=" + std::string(200, 'l')) + test::PaxRecord("path=long-link"));
  AppendEntry(&archive, "symbolic", "", '2');
  AppendEntry(&archive, "last.txt", "last");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Tree(), (std::vector<WideString>{u"last.txt", u"own-name.txt"}));
}

// ---- Hard links: written as copies of the file they name ----

TEST_P(Extraction, HardLinksAreWrittenAsCopiesUnderTheirOwnNames) {
  // 1.5 MiB, so that copying it also takes more than one piece; a copy that stopped after the
  // first would be short.
  const std::string big = Pattern(3 * 1024 * 1024 / 2, 7);  // written in two requests
  const std::string longName = kLongDirectory + "/" + std::string(110, 'l') + ".bin";
  std::string archive;
  AppendEntry(&archive, "lib/core.dll", big);
  AppendEntry(&archive, "lib/empty.dat", "");
  // The later link has to find this file by its pax name. The "shortened" in its header is not a
  // name that it was written under.
  test::AppendPaxHeader(&archive, test::PaxRecord("path=" + longName));
  AppendEntry(&archive, "shortened", "long-named");
  test::AppendHardLink(&archive, "bin/core.dll", "lib/core.dll");  // its parent has no entry
  test::AppendHardLink(&archive, "bin/empty.dat", "lib/empty.dat");
  // The 'K' entry supplies the target of the next link, so the "wrong" in that link's own header
  // is ignored. If it were used, the link would name no earlier file and the extraction would
  // fail.
  test::AppendLongName(&archive, longName, 'K');
  test::AppendHardLink(&archive, kChineseFile, "wrong");
  test::AppendHardLink(&archive, "again.dll", "lib/core.dll");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  const WideString longWide = kLongDirectoryWide + u"\\" + WideString(110, u'l') + u".bin";
  std::vector<WideString> expected = {u"again.dll", u"bin", u"bin\\core.dll", u"bin\\empty.dat", u"lib",
                                      u"lib\\core.dll", u"lib\\empty.dat", kChineseFileWide,
                                      WideString(120, u'd'), kLongDirectoryWide, longWide};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Tree(), expected);
  for (const char16_t* copy : {u"lib\\core.dll", u"bin\\core.dll", u"again.dll"}) {
    EXPECT_EQ(KindOf(At(copy)), PathKind::kFile) << test::Narrow(copy);  // a file of its own, not a link
    EXPECT_TRUE(Content(copy) == big) << test::Narrow(copy);
  }
  EXPECT_EQ(Content(u"bin\\empty.dat"), "");
  EXPECT_EQ(Content(kChineseFileWide), "long-named");
  EXPECT_EQ(progress.load(), 5 + static_cast<int>(90 * (archive.size() - 1024) / archive.size()));
}

// A link is written in member order with the files of its own name: it replaces an earlier
// file of that name and a later file replaces it; the file it names keeps its own bytes, and a
// later rewrite of that file leaves the copy as it was (as tar leaves a link when it replaces the
// file it named).
TEST_P(Extraction, LinksAndFilesOfOneNameWinInMemberOrder) {
  // source.txt is written twice with links before and after the rewrite. Each copy must hold what
  // the file held at the link's place in the archive, also when several writers are at work: the
  // first two links see "source one", the last sees "source two".
  std::string archive;
  AppendEntry(&archive, "source.txt", "source one");
  AppendEntry(&archive, "replaced-by-link.txt", "old");
  test::AppendHardLink(&archive, "replaced-by-link.txt", "source.txt");
  test::AppendHardLink(&archive, "replaced-by-file.txt", "source.txt");
  AppendEntry(&archive, "REPLACED-by-file.txt", "newer file");  // one file on a system that folds letter case
  AppendEntry(&archive, "source.txt", "source two");
  test::AppendHardLink(&archive, "second.txt", "source.txt");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Content(u"replaced-by-link.txt"), "source one");
  EXPECT_EQ(Content(u"REPLACED-by-file.txt"), "newer file");
  // Five names were written, two of which differ only in letter case. A file system that folds
  // case holds them as one file, which leaves four, and then the later regular file has replaced
  // the link's copy; otherwise both stand side by side.
  const bool foldsCase = Tree().size() == 4;
  EXPECT_EQ(Content(u"replaced-by-file.txt"), foldsCase ? "newer file" : "source one");
  EXPECT_EQ(Content(u"source.txt"), "source two");
  EXPECT_EQ(Content(u"second.txt"), "source two");
}

// Progress: the extended headers are part of the entry they describe, which raises the value
// by where it ends, as any entry does.
TEST_P(Extraction, LongNamesCountInProgressLikeAnyName) {
  std::string archive;
  test::AppendLongName(&archive, std::string(130, 'n'));
  AppendEntry(&archive, "x", std::string(100, 'f'));
  AppendEndMarker(&archive);
  // Six blocks: header and data of the long name, header and data of the file, and two for the end
  // marker. The entry ends at byte 2048, so the progress is 5 + 60 = 65.
  ASSERT_EQ(archive.size(), 3072u);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(progress.load(), 5 + 90 * 2048 / 3072);
  EXPECT_EQ(Tree(), std::vector<WideString>{WideString(130, u'n')});
}

// The name from the extended header decides, not the one in the entry's own header: both
// directories turn into "." and are skipped, so neither the tree nor the progress changes.
TEST_P(Extraction, LongNamesNamedDotOfDirectoriesArePassedOver) {
  std::string archive;
  test::AppendLongName(&archive, ".");
  AppendDirectory(&archive, "ignored/");
  test::AppendPaxHeader(&archive, test::PaxRecord("path=."));
  AppendDirectory(&archive, "also-ignored/");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_TRUE(Tree().empty());
  EXPECT_EQ(progress.load(), 5);
}

// Old tar formats have no type flag for directories and mark them by the trailing slash alone. If
// "old-dir/" were made as a file, "old-dir/f" could not be created in it.
TEST_P(Extraction, RegularEntryWhoseNameEndsInASlashIsADirectory) {
  std::string archive;
  AppendEntry(&archive, "old-dir/", "", '\0');
  AppendEntry(&archive, "new-dir/", "", '0');
  AppendEntry(&archive, "old-dir/f", "f", '\0');
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Tree(), (std::vector<WideString>{u"new-dir", u"old-dir", u"old-dir\\f"}));
}

TEST_P(Extraction, DumpDirectoryEntriesAreDirectories) {
  std::string archive;
  // In GNU incremental archives the data of a 'D' entry is a list of the directory's contents; it
  // has to be stepped over and not written anywhere. The length of 8 takes in the literal's two
  // written NULs and its own terminator.
  AppendEntry(&archive, "listed/", std::string("Yfile\0\0", 8), 'D');
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(KindOf(At(u"listed")), PathKind::kDirectory);
}

// ---- Damaged and unfaithful archives fail the walk ----

struct WalkFailureCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters and digits.
  const char* label;
  // A plain function pointer, so an archive is built when its test runs and not while the table is
  // initialised. The lambdas in the table convert to it because they capture nothing.
  std::string (*archive)();
};

// Puts the entry under test between two good ones. `add` may append several headers, or change
// bytes it has appended itself; before.txt always takes up the first 1024 bytes.
std::string WithEntry(void (*add)(std::string*)) {
  std::string archive;
  AppendEntry(&archive, "before.txt", "b");
  add(&archive);
  AppendEntry(&archive, "after.txt", "a");
  AppendEndMarker(&archive);
  return archive;
}

// In most cases with an extended header the entry after it has the name "harmless", which would
// pass by itself. Such a case therefore fails only because the extended header was read and its
// contents were checked.
const WalkFailureCase kWalkFailures[] = {
    {"LongNameWithParent", [] { return WithEntry([](std::string* a) {
       // "sub/.." leads back to the runtime directory and the second ".." above it, so looking at
       // the first component alone would not be enough.
       test::AppendLongName(a, "sub/../../" + std::string(120, 'e'));
       AppendEntry(a, "harmless", "x");
     }); }},
    {"LongNameDevice", [] { return WithEntry([](std::string* a) {
       // Windows reserves device names with an extension too, and in any directory, so CON.txt is
       // refused as CON would be.
       test::AppendLongName(a, std::string(120, 'd') + "/CON.txt");
       AppendEntry(a, "harmless", "x");
     }); }},
    {"PaxPathDriveDesignator", [] { return WithEntry([](std::string* a) {
       test::AppendPaxHeader(a, test::PaxRecord("path=C:" + std::string(120, 'e')));
       AppendEntry(a, "harmless", "x");
     }); }},
    {"PaxPathParentOfDirectory", [] { return WithEntry([](std::string* a) {
       test::AppendPaxHeader(a, test::PaxRecord("path=../up/"));
       AppendDirectory(a, "harmless/");
     }); }},
    {"MalformedPaxRecord", [] { return WithEntry([](std::string* a) {
       // The number in front of a pax record counts the whole record, itself and the newline
       // included. This one is 10 bytes long but claims 99, which runs past the end of the
       // header's data.
       test::AppendPaxHeader(a, "99 path=x\n");
       AppendEntry(a, "harmless", "x");
     }); }},
    {"PaxSizePastTheEnd", [] { return WithEntry([](std::string* a) {
       test::AppendPaxHeader(a, test::PaxRecord("size=100000"));
       AppendEntry(a, "harmless", "x");
     }); }},
    {"PaxSparseFile", [] { return WithEntry([](std::string* a) {
       // In this sparse format the member's data begins with a map of the holes. Written out as it
       // stands, the file would hold the map and the packed pieces instead of its real contents.
       test::AppendPaxHeader(a, test::PaxRecord("GNU.sparse.major=1") + test::PaxRecord("GNU.sparse.minor=0"));
       AppendEntry(a, "sparse", "map");
     }); }},
    {"GnuSparseFile", [] { return WithEntry([](std::string* a) { AppendEntry(a, "sparse", "runs", 'S'); }); }},
    // Data that names nothing to write: it would be lost without a word.
    {"RegularNamedDotWithData", [] { return WithEntry([](std::string* a) { AppendEntry(a, ".", "lost"); }); }},
    {"LongNameEmptyWithData", [] { return WithEntry([](std::string* a) {
       test::AppendLongName(a, "");
       AppendEntry(a, "harmless", "lost");
     }); }},
    {"LongNameNulFirstWithData", [] { return WithEntry([](std::string* a) {
       // A long name ends at its first NUL, so this one is as empty as the one in the case before,
       // although four more bytes follow.
       test::AppendLongName(a, std::string("\0name", 5));
       AppendEntry(a, "harmless", "lost");
     }); }},
    {"PaxPathDotWithData", [] { return WithEntry([](std::string* a) {
       test::AppendPaxHeader(a, test::PaxRecord("path=."));
       AppendEntry(a, "harmless", "lost");
     }); }},
    {"BadChecksum", [] { return WithEntry([](std::string* a) {
       // One byte of data makes an entry of a header and one block, so size() - 1024 is where its
       // header starts once it has been appended.
       AppendEntry(a, "damaged", "x");
       (*a)[a->size() - 1024 + 3] ^= 0x01;  // a byte of the name: the stored checksum no longer matches
     }); }},
    {"BadChecksumOfLongName", [] { return WithEntry([](std::string* a) {
       // Taken before the append, because the long name adds a data block after its header and the
       // flipped byte has to be the header's first.
       const size_t at = a->size();
       test::AppendLongName(a, std::string(120, 'n'));
       (*a)[at + 0] ^= 0x40;
       AppendEntry(a, "harmless", "x");
     }); }},
    {"SizeWithLetter", [] { return WithEntry([](std::string* a) {
       test::UstarHeaderFields fields;
       fields.name = "odd-size";
       // Digits followed by a letter: a reader that stopped at the 'x' would accept a size of 1
       // instead of refusing the field.
       fields.sizeField = std::string("0000000001x\0", 12);
       *a += test::UstarHeader(fields);
     }); }},
    {"SizeBaseTwoFiftySix", [] { return WithEntry([](std::string* a) {
       test::UstarHeaderFields fields;
       fields.name = "huge";
       // The binary form again, here 2 * 2^32 bytes, or 8 GiB. Cut down to 32 bits the size would
       // be 0, and the entry would pass as an empty file.
       fields.sizeField = std::string("\x80\0\0\0\0\0\0\x02\0\0\0\0", 12);
       *a += test::UstarHeader(fields);
     }); }},
    // Hard links that name no earlier regular file (tar_walk_test.cpp has every kind).
    {"HardLinkToALaterFile", [] { return WithEntry([](std::string* a) { test::AppendHardLink(a, "link", "after.txt"); }); }},
    {"HardLinkToTheRuntimeDirectory", [] { return WithEntry([](std::string* a) { test::AppendHardLink(a, "link", "."); }); }},
    {"HardLinkOutside", [] { return WithEntry([](std::string* a) {
       // The path comes back to a file that was really extracted, but it does so by way of the
       // parent directory, and that is enough for the link to be refused.
       test::AppendHardLink(a, "link", "../rt/before.txt");
     }); }},
    {"HardLinkNamedOutside", [] { return WithEntry([](std::string* a) {
       test::AppendHardLink(a, "../escaped.txt", "before.txt");
     }); }},
    {"HardLinkGnuLongNameRefused", [] { return WithEntry([](std::string* a) {
       test::AppendLongName(a, std::string(120, 'd') + "/nul.txt");
       test::AppendHardLink(a, "harmless", "before.txt");
     }); }},
    {"SizeOfLongNameMalformed", [] { return WithEntry([](std::string* a) {
       // Here the size of the extended header itself is bad. Every bit is set, which in the binary
       // form stands for a negative number, so there is no telling where the name's data ends.
       test::UstarHeaderFields fields;
       fields.name = "././@LongLink";
       fields.typeflag = 'L';
       fields.sizeField = std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12);
       *a += test::UstarHeader(fields);
     }); }},
};

class WalkFailure : public ExtractionBase, public ::testing::WithParamInterface<WalkFailureCase> {};

// The listing starts at the scratch directory, so a file such as escaped.txt next to "rt" would be
// seen as well.
TEST_P(WalkFailure, StopsBeforeTheEntryAndWritesNothingOutside) {
  const std::string archive = GetParam().archive();
  EXPECT_FALSE(Extract(archive));
  EXPECT_EQ(test::ListTree(scratch), (std::vector<WideString>{u"rt", u"rt\\before.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkFailure, ::testing::ValuesIn(kWalkFailures),
                         [](const ::testing::TestParamInfo<WalkFailureCase>& info) {
                           return std::string(info.param.label);
                         });

// One flipped byte in any field of a header, the fields nobody reads included: the checksum
// no longer matches and the walk stops there.
struct HeaderField {
  const char* name;
  // Counted from the first byte of the 512-byte header.
  size_t offset;
};

class FlippedHeaderByte : public ExtractionBase, public ::testing::WithParamInterface<HeaderField> {};

TEST_P(FlippedHeaderByte, FailsTheWalk) {
  std::string archive;
  AppendEntry(&archive, "before.txt", "b");
  const size_t header = archive.size();
  // The prefix argument puts text into the prefix field, so the flip at offset 350 changes a byte
  // that belongs to the name.
  AppendEntry(&archive, "victim.txt", "v", '0', "some/prefix");
  AppendEntry(&archive, "after.txt", "a");
  AppendEndMarker(&archive);
  // A single flipped bit changes the sum of the header's bytes by 4. In the checksum field it
  // turns one octal digit into another, '0' into '4' for instance, so the field can still be read
  // but no longer agrees with the sum.
  archive[header + GetParam().offset] ^= 0x04;
  EXPECT_FALSE(Extract(archive));
  EXPECT_EQ(Tree(), std::vector<WideString>{u"before.txt"});
}

// Every offset lies inside the ustar field it is labelled with: size covers bytes 124 to 135, so
// 130 hits it, prefix begins at 345, and 505 is in the unused bytes from 500 on.
INSTANTIATE_TEST_SUITE_P(Fields, FlippedHeaderByte,
                         ::testing::Values(HeaderField{"name", 3}, HeaderField{"mode", 101}, HeaderField{"uid", 110},
                                           HeaderField{"gid", 118}, HeaderField{"size", 130},
                                           HeaderField{"mtime", 140}, HeaderField{"chksum", 150},
                                           HeaderField{"typeflag", 156}, HeaderField{"linkname", 160},
                                           HeaderField{"magic", 258}, HeaderField{"version", 264},
                                           HeaderField{"uname", 270}, HeaderField{"gname", 300},
                                           HeaderField{"devmajor", 330}, HeaderField{"devminor", 340},
                                           HeaderField{"prefix", 350}, HeaderField{"padding", 505}),
                         [](const ::testing::TestParamInfo<HeaderField>& info) { return std::string(info.param.name); });

// The entry after the marker is well formed and would be extracted if the walk went on.
TEST_P(Extraction, EndMarkerStopsTheWalk) {
  std::string archive;
  AppendEntry(&archive, "before.txt", "b");
  AppendEndMarker(&archive);
  AppendEntry(&archive, "after.txt", "a");
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Tree(), std::vector<WideString>{u"before.txt"});
}

TEST_P(Extraction, OnlyTheFirstByteOfTheEndMarkerIsLookedAt) {
  std::string archive;
  AppendEntry(&archive, "before.txt", "b");
  test::UstarHeaderFields fields;
  fields.name = "";
  fields.prefix = "has/a/prefix";
  // The 'x' goes in after the header is finished, so the stored checksum no longer fits.
  // Extraction still succeeds, which means the end of the archive has to be recognised before the
  // checksum is verified.
  std::string marker = test::UstarHeader(fields);
  marker[1] = 'x';  // the rest of the name field is not empty either
  archive += marker;
  AppendEntry(&archive, "after.txt", "a");
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Tree(), std::vector<WideString>{u"before.txt"});
}

// The 511 trailing bytes would fail the checksum if they were taken for a header. A rest shorter
// than one block ends the walk with success instead.
TEST_P(Extraction, NoEndMarkerEndsAfterTheLastWholeBlock) {
  std::string archive;
  AppendEntry(&archive, "a.txt", std::string(600, 'a'));
  AppendEntry(&archive, "b.txt", "b");
  archive += std::string(511, '\x01');  // less than a header's worth after the last entry
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Tree(), (std::vector<WideString>{u"a.txt", u"b.txt"}));
  EXPECT_EQ(Content(u"a.txt"), std::string(600, 'a'));
}

TEST_P(Extraction, ArchiveEndingRightAfterTheLastDataBlock) {
  std::string archive;
  AppendEntry(&archive, "only.txt", std::string(512, 'z'));
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Content(u"only.txt"), std::string(512, 'z'));
  // Without an end marker the last entry ends where the archive does, so the whole share of 90 is
  // reached: 5 + 90 * 1024 / 1024.
  EXPECT_EQ(progress.load(), 95);
}

// Less than one header, no bytes at all, and a first block that is already the end marker: each
// counts as an archive without entries, so the result is success and the progress stays at its
// start.
TEST_P(Extraction, ShortBuffersCreateNothing) {
  std::string archive;
  AppendEntry(&archive, "x.txt", "x");
  EXPECT_TRUE(Extract(archive, 511));
  EXPECT_TRUE(Extract(archive, 0));
  EXPECT_TRUE(Extract(std::string(512, '\0')));
  EXPECT_TRUE(Tree().empty());
  EXPECT_EQ(progress.load(), 5);
}

TEST_P(Extraction, ProgressOfAHundredByteFileInFourBlocks) {
  std::string archive;
  AppendEntry(&archive, "f.txt", std::string(100, 'f'));
  AppendEndMarker(&archive);
  ASSERT_EQ(archive.size(), 2048u);
  ASSERT_TRUE(Extract(archive));
  // The file ends after its header and one data block, byte 1024 of 2048: 5 + 45.
  EXPECT_EQ(progress.load(), 50);
}

// The entry ends halfway through the archive and would give 50, below the 80 already shown;
// writing the value without comparing would make it jump back.
TEST_P(Extraction, ProgressIsNeverLowered) {
  progress = 80;
  std::string archive;
  AppendEntry(&archive, "f.txt", "f");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(progress.load(), 80);
}

TEST_P(Extraction, PathsLongerThanTheClassicLimit) {
  // A runtime directory of some length, and a member name that fills both name fields.
  const WideString base = runtime + u"\\" + WideString(80, u'r');
  ASSERT_TRUE(MakeDirectory(base));
  std::string prefix;
  WideString expected;
  for (int level = 0; level < 4; ++level) {
    std::string part = "level-" + std::to_string(level) + "-" + std::string(28, 'd');
    if (!prefix.empty()) prefix += "/";
    prefix += part;
    if (!expected.empty()) expected += u"\\";
    expected += WideString(part.begin(), part.end());
  }
  prefix += "/" + kChineseDirectory;
  expected += u"\\" + kChineseDirectoryWide;
  const std::string tail(40, 't');
  const std::string name = tail + "/" + tail + "/" + kChineseFile;
  // 155 and 100 bytes are the sizes of the ustar prefix and name fields. The prefix comes to 154
  // bytes and the name to 92, so a longer part or tail would no longer fit without an extended
  // header.
  ASSERT_LE(prefix.size(), 155u);
  ASSERT_LE(name.size(), 100u);
  const WideString wideTail(tail.begin(), tail.end());
  const WideString fileRelative = expected + u"\\" + wideTail + u"\\" + wideTail + u"\\" + kChineseFileWide;
  ASSERT_GT((base + u"\\" + fileRelative).size(), 300u);

  std::string archive;
  AppendDirectory(&archive, prefix + "/");
  AppendEntry(&archive, name, "long", '0', prefix);
  AppendEndMarker(&archive);
  // ExtractTar is called directly because the target is `base` and not the runtime directory. The
  // vector holds just the archive's bytes, without the terminating NUL that a string keeps behind
  // its contents.
  std::vector<std::uint8_t> exact(archive.begin(), archive.end());
  ASSERT_TRUE(ExtractTar(exact.data(), exact.size(), base, &progress, writers));
  std::string bytes;
  ASSERT_TRUE(test::ReadWholeFile(base + u"\\" + fileRelative, &bytes));
  EXPECT_EQ(bytes, "long");
  EXPECT_EQ(KindOf(base + u"\\" + expected), PathKind::kDirectory);
}

TEST_P(Extraction, FileThatCannotBeOpenedFailsAtOnce) {
  std::string archive;
  AppendEntry(&archive, "blocker", "I am a file");
  AppendEntry(&archive, "blocker/inside.txt", "cannot be made");
  AppendEntry(&archive, "later.txt", "never reached");
  AppendEndMarker(&archive);
  EXPECT_FALSE(Extract(archive));
  // The archive is 4096 bytes long and "blocker" ends at 1024, so this is 5 + 22 = 27, with the
  // fraction dropped.
  const int afterBlocker = 5 + static_cast<int>(90 * 1024 / archive.size());
  if (writers == 1) {
    EXPECT_EQ(Tree(), std::vector<WideString>{u"blocker"});
    // The progress value keeps what the last completed entry gave it.
    EXPECT_EQ(progress.load(), afterBlocker);
  } else {
    // Written at once, either file may come first: the second one fails, whichever it is (a
    // directory made for inside.txt is no file for "blocker"); later.txt may have been written
    // meanwhile, and the progress stops before the first failure.
    EXPECT_LE(progress.load(), afterBlocker);
  }
}

TEST_P(Extraction, ReadOnlyFileIsNotReplaced) {
  ASSERT_TRUE(test::WriteWholeFile(At(u"locked.txt"), "original"));
  test::SetReadOnly(At(u"locked.txt"), true);
  // Some users, root on POSIX systems for example, may write to files marked read-only. The
  // replacement would then succeed, so the test is skipped there.
  if (!test::ReadOnlyFilesAreProtected(scratch)) GTEST_SKIP() << "this system lets the user replace read-only files";
  std::string archive;
  AppendEntry(&archive, "locked.txt", "replacement");
  AppendEndMarker(&archive);
  EXPECT_FALSE(Extract(archive));
  EXPECT_EQ(Content(u"locked.txt"), "original");
}

// A directory of the package that cannot be made (a file stands in its place) would be missing
// from a tree reported as complete: the walk stops there instead.
TEST_P(Extraction, DirectoryThatCannotBeMadeFailsTheWalk) {
  // The tree must be the same for both writer counts: one thing named "taken" and no next.txt.
  // Whether it ended up as a file or a directory is not checked, since writers may get to either
  // first.
  std::string archive;
  AppendEntry(&archive, "taken", "file");
  AppendDirectory(&archive, "taken/");
  AppendEntry(&archive, "next.txt", "next");
  AppendEndMarker(&archive);
  EXPECT_FALSE(Extract(archive));
  EXPECT_EQ(Tree(), (std::vector<WideString>{u"taken"}));
}

// ---- Entries whose data would lie past the end of the buffer ----

TEST_P(Extraction, DataRunningPastTheEndFailsWithoutReadingIt) {
  std::string archive;
  AppendEntry(&archive, "first.txt", "1");
  test::UstarHeaderFields fields;
  // truncated.bin must not even exist as an empty file, so the size has to be held against the
  // rest of the buffer before the file is opened.
  fields.name = "truncated.bin";
  fields.size = 5000;
  archive += test::UstarHeader(fields);
  archive += std::string(1024, 'd');  // only two of the ten data blocks are there
  EXPECT_FALSE(Extract(archive));
  EXPECT_EQ(Tree(), std::vector<WideString>{u"first.txt"});
}

TEST_P(Extraction, DataOfOtherEntryTypesMustFitToo) {
  std::string archive;
  test::UstarHeaderFields fields;
  fields.name = "some-link";
  fields.typeflag = '2';
  // Rounded up to whole blocks in 32-bit arithmetic this size wraps to 0, and the walk would carry
  // on right behind the header. The size has to be checked even though a symbolic link creates
  // nothing.
  fields.size = 0xFFFFFFFFu;
  archive += test::UstarHeader(fields);
  archive += std::string(512, 'd');
  EXPECT_FALSE(Extract(archive));
  EXPECT_TRUE(Tree().empty());
}

TEST_P(Extraction, MissingPaddingAfterTheLastDataIsNoFault) {
  std::string archive;
  AppendEntry(&archive, "f.txt", std::string(100, 'f'));
  archive.resize(512 + 100);  // the data is whole, its block's padding is not
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(Content(u"f.txt"), std::string(100, 'f'));
  // The end of the entry rounded up to a block is 1024, beyond the 612 bytes there are, and would
  // give 5 + 150. The value of 95 requires the end to be limited to the buffer's length.
  EXPECT_EQ(progress.load(), 95);
}

// ---- Member names that must not reach the file system ----

class HostileMemberName : public ExtractionBase, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileMemberName, FailsAndWritesNothingOutside) {
  std::string archive;
  AppendEntry(&archive, "before.txt", "b");
  AppendEntry(&archive, GetParam(), "payload");
  AppendEntry(&archive, "after.txt", "a");
  AppendEndMarker(&archive);
  // 27 for these names, as the archive has 4096 bytes. The refused entry must not add to it.
  const std::int32_t before = 5 + static_cast<std::int32_t>(90 * 1024 / archive.size());  // after the first entry
  EXPECT_FALSE(Extract(archive));
  EXPECT_EQ(test::ListTree(scratch), (std::vector<WideString>{u"rt", u"rt\\before.txt"}));
  EXPECT_EQ(progress.load(), before);
}

// Windows drops trailing dots and spaces from a name, so ".. " can act as ".." and "con." as CON,
// and a colon selects a drive or a stream of a file. The bytes C2 B9 are a superscript one, which
// Windows accepts as the digit of a COM port.
INSTANTIATE_TEST_SUITE_P(Names, HostileMemberName,
                         ::testing::Values("..", "../x", "a/../../x", "..\\x", ".. /x", "... /x", "a/.../x",
                                           "sub/..", "C:x", "C:/x", "x:y", "file.txt:stream", "CON", "nul.txt",
                                           "COM1 ", "AUX.js", "dir/prn.log", "COM\xC2\xB9", "CONIN$", "CONOUT$",
                                           "con.", "nul . txt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, which these
                           // parameters do not keep to, so the index stands in for them.
                           return "Case" + std::to_string(info.index);
                         });

TEST_P(Extraction, HostileDirectoryAndLinkEntriesFailToo) {
  std::string archive;
  AppendDirectory(&archive, "../escaped/");
  AppendEndMarker(&archive);
  EXPECT_FALSE(Extract(archive));
  // A symbolic link is skipped when its name is acceptable, yet the name is still checked:
  // "../link" fails the walk instead of being passed over.
  std::string links;
  AppendEntry(&links, "../link", "", '2');
  AppendEndMarker(&links);
  EXPECT_FALSE(Extract(links));
  EXPECT_EQ(test::ListTree(scratch), std::vector<WideString>{u"rt"});
}

// A leading slash or a network path does not make a name absolute: the separators in front are
// dropped and the rest is taken as relative, so "srv" and "share" become ordinary directories.
// Backslashes in a member name separate components just as slashes do.
TEST_P(Extraction, LeadingSeparatorsLandInsideTheRuntimeDirectory) {
  std::string archive;
  AppendEntry(&archive, "/etc/x", "slash");
  AppendEntry(&archive, "\\\\srv\\share\\y", "unc");
  AppendEndMarker(&archive);
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(test::ListTree(scratch), (std::vector<WideString>{u"rt", u"rt\\etc", u"rt\\etc\\x", u"rt\\srv",
                                                              u"rt\\srv\\share", u"rt\\srv\\share\\y"}));
  EXPECT_EQ(Content(u"etc\\x"), "slash");
  EXPECT_EQ(Content(u"srv\\share\\y"), "unc");
}

// Names a system may take for one file share their key; the key may join more, never fewer.
TEST(FileNameKey, SameFileSameKey) {
  // The directories differ and the keys still match, because only the last component counts, with
  // letter case folded.
  EXPECT_EQ(FileNameKey(u"a\\Setup.DLL"), FileNameKey(u"b\\c\\setup.dll"));
  // A separator at the end is removed first; otherwise the last component would be empty and a
  // directory entry would not share its key with a file of that name.
  EXPECT_EQ(FileNameKey(u"lib\\"), FileNameKey(u"LIB"));
  EXPECT_EQ(FileNameKey(u"\u00C4.txt"), FileNameKey(u"\u00E4.txt"));  // letter case beyond ASCII
  EXPECT_NE(FileNameKey(u"a.txt"), FileNameKey(u"b.txt"));
  EXPECT_NE(FileNameKey(u"a\\b"), FileNameKey(u"ab"));
}

// Runs each TEST_P of Extraction twice, with a count of 1 for the extracting thread alone and with
// 4 writers. Expectations that depend on the order of writing have to allow for both.
INSTANTIATE_TEST_SUITE_P(Writers, Extraction, ::testing::Values(1u, 4u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                           return info.param == 1 ? std::string("OneThread") : std::to_string(info.param) + "Writers";
                         });

}  // namespace
}  // namespace quillmar
