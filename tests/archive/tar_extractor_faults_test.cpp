// Platform failures in the middle of an extraction, made by the POSIX layer's fault points.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/directory_prefixes.h"
#include "platform/tree_removal.h"
#include "archive/tar_extractor.h"
#include "platform/fault_injection_posix.h"
#include "platform/file_system.h"
#include "tests/archive/extraction_fixture.h"
#include "tests/archive/scratch_files.h"
#include "tests/archive/ustar_writer.h"

namespace quillmar {
namespace {

// How many directories the extraction attempts on the way to `path`, every one but the last
// component.
std::uint64_t PrefixCount(const WideString& path) {
  std::uint64_t count = 0;
  ForEachDirectoryPrefix(path.data(), path.size(), 0, [&count](std::size_t) { ++count; });
  return count;
}

class ExtractionFault : public test::ExtractionFixture {
 protected:
  void TearDown() override {
    DisarmAllFaults();
    ExtractionFixture::TearDown();
  }
};

TEST_F(ExtractionFault, FailedWriteClosesTheFileAndKeepsWhatWasWritten) {
  std::string archive;
  test::AppendEntry(&archive, "first.txt", "first");
  test::AppendEntry(&archive, "big.bin", std::string(3 * 1024 * 1024, 'b'));
  test::AppendEntry(&archive, "later.txt", "later");
  test::AppendEndMarker(&archive);
  ArmFault(FaultPoint::kWrite, 3);  // first.txt's one write, big.bin's first, then big.bin's second fails
  EXPECT_FALSE(Extract(archive));
  std::string bytes;
  ASSERT_TRUE(test::ReadWholeFile(runtime + u"\\big.bin", &bytes));
  EXPECT_EQ(bytes.size(), 1024u * 1024u);
  EXPECT_EQ(test::KindOf(runtime + u"\\later.txt"), test::PathKind::kMissing);
}

TEST_F(ExtractionFault, FailedOpenStopsTheWalk) {
  std::string archive;
  test::AppendEntry(&archive, "first.txt", "first");
  test::AppendEntry(&archive, "second.txt", "second");
  test::AppendEndMarker(&archive);
  ArmFault(FaultPoint::kOpenFile, 2);
  EXPECT_FALSE(Extract(archive));
  EXPECT_EQ(test::ListTree(runtime), std::vector<WideString>{u"first.txt"});
  EXPECT_EQ(progress.load(), 5 + static_cast<int>(90 * 1024 / archive.size()));
}

TEST_F(ExtractionFault, DirectoryThatCannotBeMadeFailsTheFileInIt) {
  std::string archive;
  test::AppendEntry(&archive, "sub/file.txt", "x");
  test::AppendEndMarker(&archive);
  // The last attempt is the one that would make "sub"; every ancestor before it exists.
  ArmFault(FaultPoint::kMakeDirectory, PrefixCount(runtime + u"\\sub\\file.txt"));
  EXPECT_FALSE(Extract(archive));
  EXPECT_TRUE(test::ListTree(runtime).empty());
}

TEST_F(ExtractionFault, DirectoryEntryThatCannotBeMadeFailsTheWalk) {
  std::string archive;
  test::AppendDirectory(&archive, "empty");
  test::AppendEntry(&archive, "later.txt", "later");
  test::AppendEndMarker(&archive);
  // Its parent exists, so the directory itself is the first attempt; without it the package's
  // directory would be missing from a run reported as complete.
  ArmFault(FaultPoint::kMakeDirectory, 1);
  EXPECT_FALSE(Extract(archive));
  EXPECT_TRUE(test::ListTree(runtime).empty());
}

TEST_F(ExtractionFault, DirectoryEntryThatExistsAlreadyIsFine) {
  ASSERT_TRUE(MakeDirectory(runtime + u"\there"));
  std::string archive;
  test::AppendDirectory(&archive, "there");
  test::AppendEndMarker(&archive);
  EXPECT_TRUE(Extract(archive));
}


// ---- System calls per entry: parents only when a creation finds one missing ----

struct CallCountCase {
  const char* name;
  std::uint32_t writers;
};

class SystemCallsPerEntry : public ExtractionFault, public ::testing::WithParamInterface<CallCountCase> {};

// Directory creations and file opens, counted by the fault points armed at a call never reached.
TEST_P(SystemCallsPerEntry, OneCreationEachAndParentsOnlyWhenMissing) {
  std::string archive;
  test::AppendDirectory(&archive, "lib/");
  test::AppendEntry(&archive, "lib/a.dll", "a");
  test::AppendEntry(&archive, "lib/b.dll", "b");
  test::AppendDirectory(&archive, "lib/sub");
  test::AppendEntry(&archive, "lib/sub/c.dat", std::string(3000, 'c'));
  test::AppendEntry(&archive, "top.txt", "");
  test::AppendEntry(&archive, "deep/er/x.bin", "x");  // its parents have no entries
  test::AppendDirectory(&archive, "lib/");            // there already
  test::AppendEndMarker(&archive);
  ArmFault(FaultPoint::kMakeDirectory, UINT64_MAX);
  ArmFault(FaultPoint::kOpenFile, UINT64_MAX);
  ASSERT_TRUE(ExtractWithWriters(archive, GetParam().writers));
  // One creation per directory entry and one open per file; x.bin's open finds its parent
  // missing, so every prefix of its path is attempted once (as a creation of all parents does)
  // and it is opened again. Probing every prefix of every entry would have made
  // 8 * (prefixes of the runtime directory + 1) creations and more.
  const std::uint64_t parents = PrefixCount(runtime + u"\\deep\\er\\x.bin");
  EXPECT_EQ(FaultCalls(FaultPoint::kMakeDirectory), 3 + parents);
  EXPECT_EQ(FaultCalls(FaultPoint::kOpenFile), 5u + 1u);
  EXPECT_EQ(test::ListTree(runtime),
            (std::vector<WideString>{u"deep", u"deep\\er", u"deep\\er\\x.bin", u"lib", u"lib\\a.dll", u"lib\\b.dll",
                                     u"lib\\sub", u"lib\\sub\\c.dat", u"top.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Writers, SystemCallsPerEntry,
                         ::testing::Values(CallCountCase{"OneThread", 1}, CallCountCase{"FourWriters", 4}),
                         [](const ::testing::TestParamInfo<CallCountCase>& info) { return std::string(info.param.name); });

// ---- Faults inside writer threads ----

// Descriptors this process has open.
int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

struct WriterFaultCase {
  const char* name;
  FaultPoint point;
  std::uint32_t writers;
};

class WriterFault : public ExtractionFault, public ::testing::WithParamInterface<WriterFaultCase> {};

// Files in several directories, some large enough for several writes, some needing parents.
std::string ManyFilesArchive() {
  std::string archive;
  for (int d = 0; d < 4; ++d) {
    test::AppendDirectory(&archive, "dir" + std::to_string(d) + "/");
    for (int f = 0; f < 6; ++f) {
      const size_t size = f == 5 ? 2 * 1024 * 1024 + 100 : static_cast<size_t>(100 * f);
      test::AppendEntry(&archive, "dir" + std::to_string(d) + "/f" + std::to_string(f), std::string(size, 'a' + f));
    }
    test::AppendEntry(&archive, "nodir" + std::to_string(d) + "/inner/file", "p");
  }
  test::AppendEndMarker(&archive);
  return archive;
}

// Every Nth creation, open or write failing, with the pool and without: the extraction fails,
// no file is left open, the progress never went down nor reached 95, and the tree can be
// removed whole.
TEST_P(WriterFault, EveryFaultFailsTheExtractionAndLeavesNothingOpen) {
  const std::string archive = ManyFilesArchive();
  ArmFault(GetParam().point, UINT64_MAX);
  ASSERT_TRUE(ExtractWithWriters(archive, GetParam().writers));
  const std::uint64_t calls = FaultCalls(GetParam().point);
  ASSERT_GT(calls, 0u);
  test::CleanUpTree(runtime);
  for (std::uint64_t nth = 1; nth <= calls; ++nth) {
    SCOPED_TRACE("fault at call " + std::to_string(nth) + " of " + std::to_string(calls));
    ASSERT_TRUE(MakeDirectory(runtime));
    progress = 5;
    const int descriptors = OpenDescriptors();
    std::vector<std::int32_t> seen;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      while (!done.load()) {
        const std::int32_t value = progress.load();
        if (seen.empty() || seen.back() != value) seen.push_back(value);
      }
    });
    ArmFault(GetParam().point, nth);
    const bool extracted = ExtractWithWriters(archive, GetParam().writers);
    DisarmAllFaults();
    done = true;
    watcher.join();
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a file was left open";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the progress went down";
    // Only a failed attempt on a parent that exists after all (an ancestor of the runtime
    // directory) is recovered from.
    if (GetParam().point != FaultPoint::kMakeDirectory || !extracted) {
      EXPECT_FALSE(extracted);
      EXPECT_LT(progress.load(), 95);
    }
    RemoveTree(runtime);
    EXPECT_EQ(test::KindOf(runtime), test::PathKind::kMissing);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, WriterFault,
    ::testing::Values(WriterFaultCase{"OpenOneThread", FaultPoint::kOpenFile, 1},
                      WriterFaultCase{"OpenFourWriters", FaultPoint::kOpenFile, 4},
                      WriterFaultCase{"WriteOneThread", FaultPoint::kWrite, 1},
                      WriterFaultCase{"WriteFourWriters", FaultPoint::kWrite, 4},
                      WriterFaultCase{"DirectoryOneThread", FaultPoint::kMakeDirectory, 1},
                      WriterFaultCase{"DirectoryFourWriters", FaultPoint::kMakeDirectory, 4}),
    [](const ::testing::TestParamInfo<WriterFaultCase>& info) { return std::string(info.param.name); });

// A refused name ends the walk; every member before it is still created and closed before
// the extraction reports the failure, with the progress of the last of them.
TEST_F(ExtractionFault, WithWritersEveryMemberBeforeARefusedNameIsThere) {
  std::string archive;
  for (int i = 0; i < 20; ++i) test::AppendEntry(&archive, "f" + std::to_string(100 + i), std::string(1000, 'x'));
  test::AppendEntry(&archive, "bad/name:stream", "refused");  // refused by the name check
  test::AppendEntry(&archive, "after", "after");
  test::AppendEndMarker(&archive);
  EXPECT_FALSE(ExtractWithWriters(archive, 4));
  std::vector<WideString> expected;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "f" + std::to_string(100 + i);
    expected.push_back(WideString(name.begin(), name.end()));
  }
  EXPECT_EQ(test::ListTree(runtime), expected);
  EXPECT_EQ(progress.load(), 5 + static_cast<int>(90 * 20 * 1536 / archive.size()));
}

// Two members of one name: the later one's content wins, also when both are handed to writers.
TEST_F(ExtractionFault, WithWritersTheLaterOfTwoSameNamedFilesWins) {
  std::string archive;
  for (int round = 0; round < 30; ++round) {
    test::AppendEntry(&archive, "same.txt", std::string(200000, static_cast<char>('a' + round % 26)));
    test::AppendEntry(&archive, "SAME.TXT.other", "o");
  }
  test::AppendEntry(&archive, "sub/Same.txt", "last");
  test::AppendEndMarker(&archive);
  ASSERT_TRUE(ExtractWithWriters(archive, 8));
  std::string bytes;
  ASSERT_TRUE(test::ReadWholeFile(runtime + u"\\same.txt", &bytes));
  EXPECT_EQ(bytes, std::string(200000, static_cast<char>('a' + 29 % 26)));
}

}  // namespace
}  // namespace quillmar
