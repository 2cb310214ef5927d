// Platform failures in the middle of an extraction, made by the POSIX layer's fault points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/path_operations.h"
#include "archive/tar_extractor.h"
#include "platform/fault_injection_posix.h"
#include "platform/file_system.h"
#include "tests/archive/extraction_fixture.h"
#include "tests/archive/scratch_files.h"
#include "tests/archive/ustar_writer.h"

namespace quillmar {
namespace {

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
  ArmFault(FaultPoint::kMakeDirectory, DirectoryPrefixLengths(runtime + u"\\sub\\file.txt").size());
  EXPECT_FALSE(Extract(archive));
  EXPECT_TRUE(test::ListTree(runtime).empty());
}

TEST_F(ExtractionFault, DirectoryEntryThatCannotBeMadeFailsTheWalk) {
  std::string archive;
  test::AppendDirectory(&archive, "empty");
  test::AppendEntry(&archive, "later.txt", "later");
  test::AppendEndMarker(&archive);
  // The ancestors are attempted first, then the directory itself; without it the package's
  // directory would be missing from a run reported as complete.
  ArmFault(FaultPoint::kMakeDirectory, DirectoryPrefixLengths(runtime + u"\\empty").size() + 1);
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

}  // namespace
}  // namespace quillmar
