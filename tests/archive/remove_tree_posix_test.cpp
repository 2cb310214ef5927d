// Tree removal on the host's own file system, where names and links can be what Windows does
// not allow.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "archive/path_operations.h"
#include "platform/posix_path.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

class RemoveTreeOnHost : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillmar-remove-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;  // scratch directory of the test
};

TEST_F(RemoveTreeOnHost, TreeThatIsItselfALinkLosesOnlyTheLink) {
  fs::create_directory(root_ / "target");
  std::ofstream(root_ / "target" / "kept.txt") << "kept";
  fs::create_directory_symlink(root_ / "target", root_ / "tree");
  RemoveTree(FromNativePath((root_ / "tree").string()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "tree")));
  EXPECT_TRUE(fs::exists(root_ / "target" / "kept.txt"));
}

TEST_F(RemoveTreeOnHost, NameWithABackslashNeverReachesAFileOutside) {
  // "..\\outside.txt" is one name here; joined as a path it would lead to the sibling file.
  fs::create_directory(root_ / "tree");
  std::ofstream(root_ / "tree" / "..\\outside.txt") << "inside";
  std::ofstream(root_ / "outside.txt") << "outside";
  RemoveTree(FromNativePath((root_ / "tree").string()));
  EXPECT_TRUE(fs::exists(root_ / "outside.txt"));
  EXPECT_TRUE(fs::exists(root_ / "tree" / "..\\outside.txt"));
}

}  // namespace
}  // namespace quillmar
