// The runtime directory's lock on the real system (host, and Windows under Wine): exclusive,
// gone with its holder, one lock whatever the spelling of the parent, and no file anywhere.
#include <gtest/gtest.h>

#include <cwctype>
#include <vector>

#include "platform/directory_lock.h"
#include "tests/archive/scratch_files.h"

namespace quillmar {
namespace {

class DirectoryLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeScratchDirectory();
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { test::CleanUpTree(root_); }
  WideString root_;  // scratch parent of the locked names
};

TEST_F(DirectoryLockTest, OneHolderAtATimeAndFreeAgainAfterRelease) {
  WideString tree = root_ + u"\\QuillmarInstaller_Runtime";
  DirectoryLock first = TryLockDirectory(tree);
  ASSERT_TRUE(first);
  EXPECT_FALSE(TryLockDirectory(tree));
  DirectoryLock other = TryLockDirectory(tree + u"_42");
  EXPECT_TRUE(other) << "another name has a lock of its own";
  ReleaseDirectoryLock(first);
  DirectoryLock again = TryLockDirectory(tree);
  EXPECT_TRUE(again);
  ReleaseDirectoryLock(again);
  ReleaseDirectoryLock(other);
}

TEST_F(DirectoryLockTest, TouchesNoFileAndNeedsNoDirectory) {
  DirectoryLock lock = TryLockDirectory(root_ + u"\\QuillmarInstaller_Runtime");
  ASSERT_TRUE(lock);
  EXPECT_TRUE(test::ListTree(root_).empty());
  ReleaseDirectoryLock(lock);
  EXPECT_TRUE(test::ListTree(root_).empty());
}

TEST_F(DirectoryLockTest, EverySpellingOfTheParentGivesTheSameLock) {
  WideString name = u"QuillmarInstaller_Runtime";
  std::vector<WideString> spellings = {root_ + u"/" + name, root_ + u"\\.\\" + name};
  WideString upper = root_;
  for (char16_t& c : upper) c = static_cast<char16_t>(std::towupper(c));
  // Where the file system finds the parent by another case too (Windows), that is one more spelling.
  if (upper != root_ && test::KindOf(upper) == test::PathKind::kDirectory) spellings.push_back(upper + u"\\" + name);
  WideString link = root_ + u"-link";
  if (test::MakeDirectoryLink(link, root_)) spellings.push_back(link + u"\\" + name);

  DirectoryLock held = TryLockDirectory(root_ + u"\\" + name);
  ASSERT_TRUE(held);
  for (const WideString& spelling : spellings) {
    EXPECT_FALSE(TryLockDirectory(spelling)) << test::Narrow(spelling);
  }
  ReleaseDirectoryLock(held);
  test::CleanUpTree(link);
}

}  // namespace
}  // namespace quillmar
