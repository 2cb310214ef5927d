// Tree removal on the host's own file system, where names and links can be what Windows does
// not allow, and where a test can swap a directory for a link at the worst moment. Wine shows a
// Unix link as the file it leads to, so these rules are proven here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tree_removal.h"
#include "platform/fault_injection_posix.h"
#include "platform/posix_path.h"
#include "platform/tree_node.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RemoveTreeOnHost : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillmar-remove-XXXXXX";
    root_ = mkdtemp(pattern);
    DisarmAllFaults();
  }
  void TearDown() override {
    DisarmAllFaults();
    fs::remove_all(root_);
  }
  WideString At(const std::string& relative) const { return FromNativePath((root_ / relative).string()); }

  // A directory outside the tree whose file must survive every removal.
  void MakeVictim() {
    fs::create_directory(root_ / "victim");
    std::ofstream(root_ / "victim" / "precious.txt") << "not the tree's";
  }
  void ExpectVictimIntact() const {
    EXPECT_EQ(ReadFile(root_ / "victim" / "precious.txt"), "not the tree's");
  }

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
  // "..\\outside.txt" is one name here; joined into a path it would lead to the sibling file.
  // Opened inside its directory as the one component it is, it goes with the tree.
  fs::create_directory(root_ / "tree");
  std::ofstream(root_ / "tree" / "..\\outside.txt") << "inside";
  std::ofstream(root_ / "outside.txt") << "outside";
  RemoveTree(FromNativePath((root_ / "tree").string()));
  EXPECT_EQ(ReadFile(root_ / "outside.txt"), "outside");
  EXPECT_FALSE(fs::exists(root_ / "tree"));
}

// Names that are not valid UTF-8 (a stale tree, a file an installer made) go with the tree:
// the walk gives the system back the very bytes it listed, also for a byte that happens to
// follow a valid sequence and for one that looks like the start of a longer one.
TEST_F(RemoveTreeOnHost, NamesThatAreNotUtf8GoWithTheTree) {
  const std::vector<std::string> names = {"\xFF\xFE.bin", "caf\xE9", "\xE5\xAE", "ok-\xC3\xA9-\x80", "\xED\xA0\x80",
                                          "\xF0\x9F\x98\x80\xFF"};
  fs::create_directory(root_ / "tree");
  for (const std::string& name : names) {
    std::ofstream(root_ / "tree" / name) << "x";
    fs::create_directory(root_ / "tree" / ("dir-" + name));
    std::ofstream(root_ / "tree" / ("dir-" + name) / name) << "y";
  }
  EXPECT_TRUE(TryRemoveTree(At("tree")));
  EXPECT_FALSE(fs::exists(root_ / "tree"));
}

TEST(NativeNameBytes, EveryByteStringComesBackAsItWas) {
  std::vector<std::string> names = {"plain", "\xE5\xAE\x89", "\xFF", "a\x80" "b", "\xC0\xAF", "\xED\xA0\x80",
                                    "\xF4\x90\x80\x80", "\xF0\x9F\x98\x80\xDC"};
  for (int b = 1; b < 256; ++b) names.push_back(std::string(1, static_cast<char>(b)) + "\xA0");
  for (const std::string& name : names) EXPECT_EQ(NativeBytesOfName(NameFromNativeBytes(name)), name);
  // Valid names keep their characters.
  EXPECT_EQ(NameFromNativeBytes("\xE5\xAE\x89"), u"\u5B89");
}

TEST_F(RemoveTreeOnHost, LinksInsideTheTreeGoAsLinks) {
  MakeVictim();
  fs::create_directories(root_ / "tree" / "sub");
  fs::create_directory_symlink(root_ / "victim", root_ / "tree" / "to-directory");
  fs::create_symlink(root_ / "victim" / "precious.txt", root_ / "tree" / "sub" / "to-file");
  fs::create_symlink(root_ / "nowhere", root_ / "tree" / "dangling");
  EXPECT_TRUE(TryRemoveTree(At("tree")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "tree")));
  ExpectVictimIntact();
}

// What RemoveTree does with each entry, one step at a time, with the swap an attacker would make
// between the listing and the opening: the entry is opened inside the listed directory without
// following the link, so the link goes and the victim stays.
TEST_F(RemoveTreeOnHost, DirectorySwappedForALinkAfterTheListingGoesAsTheLink) {
  MakeVictim();
  fs::create_directories(root_ / "tree" / "sub");
  std::ofstream(root_ / "tree" / "sub" / "mine.txt") << "mine";
  TreeNode top;
  ASSERT_EQ(OpenTreeRoot(At("tree"), &top), TreeRootOpen::kOpened);
  TreeEntryName name;
  ASSERT_EQ(ReadNextTreeEntry(top, &name), TreeRead::kEntry);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(name.bytes), name.size), "sub");

  fs::rename(root_ / "tree" / "sub", root_ / "moved-away");
  fs::create_directory_symlink(root_ / "victim", root_ / "tree" / "sub");

  TreeNode child;
  ASSERT_TRUE(OpenTreeEntry(top, name, &child));
  EXPECT_EQ(child.kind, NodeKind::kLink);
  EXPECT_TRUE(DeleteTreeEntry(top, name, &child));
  CloseTreeNode(&top);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "tree" / "sub")));
  ExpectVictimIntact();
}

// The one-step deletion of what the listing showed: a link (also one put where a directory was
// listed) goes as itself, a directory is refused and left to the step-by-step path.
TEST_F(RemoveTreeOnHost, OneStepDeletionTakesLinksAsLinksAndRefusesDirectories) {
  MakeVictim();
  fs::create_directories(root_ / "tree" / "sub");
  std::ofstream(root_ / "tree" / "plain.txt") << "plain";
  fs::create_directory_symlink(root_ / "victim", root_ / "tree" / "to-directory");
  fs::create_symlink(root_ / "victim" / "precious.txt", root_ / "tree" / "to-file");
  TreeNode top;
  ASSERT_EQ(OpenTreeRoot(At("tree"), &top), TreeRootOpen::kOpened);
  auto entry = [](const std::string& text) {
    TreeEntryName name;
    name.size = static_cast<std::uint32_t>(text.size());
    std::memcpy(name.bytes, text.data(), text.size());
    return name;
  };
  EXPECT_TRUE(DeleteTreeEntryFile(top, entry("plain.txt")));
  EXPECT_TRUE(DeleteTreeEntryFile(top, entry("to-directory")));
  EXPECT_TRUE(DeleteTreeEntryFile(top, entry("to-file")));
  EXPECT_FALSE(DeleteTreeEntryFile(top, entry("sub")));
  EXPECT_FALSE(DeleteTreeEntryFile(top, entry("..")));
  CloseTreeNode(&top);
  EXPECT_EQ(fs::directory_iterator(root_ / "tree")->path().filename(), "sub");
  ExpectVictimIntact();
}

TEST_F(RemoveTreeOnHost, TreeMovedAwayWhileOpenIsStillTheOneWorkedOn) {
  // The open directory is what counts, not its old path: once the tree is open, a link put in
  // its place leads nowhere.
  MakeVictim();
  fs::create_directory(root_ / "tree");
  std::ofstream(root_ / "tree" / "precious.txt") << "the tree's own";
  TreeNode top;
  ASSERT_EQ(OpenTreeRoot(At("tree"), &top), TreeRootOpen::kOpened);
  fs::rename(root_ / "tree", root_ / "moved-away");
  fs::create_directory_symlink(root_ / "victim", root_ / "tree");

  TreeEntryName name;
  ASSERT_EQ(ReadNextTreeEntry(top, &name), TreeRead::kEntry);
  TreeNode child;
  ASSERT_TRUE(OpenTreeEntry(top, name, &child));
  EXPECT_TRUE(DeleteTreeEntry(top, name, &child));
  CloseTreeNode(&top);
  EXPECT_FALSE(fs::exists(root_ / "moved-away" / "precious.txt"));
  ExpectVictimIntact();
}

TEST_F(RemoveTreeOnHost, DirectoryStillInUseIsRemovedByALaterPass) {
  // The first removal of the top directory fails, as it does on Windows while an ending
  // process still has it as its current directory; the next pass removes it.
  fs::create_directories(root_ / "tree" / "a");
  std::ofstream(root_ / "tree" / "a" / "f") << "x";
  ArmFault(FaultPoint::kRemoveDirectory, 2);  // call 1 removes "a", call 2 the top
  RemoveTree(At("tree"));
  EXPECT_FALSE(fs::exists(root_ / "tree"));
  EXPECT_EQ(FaultCalls(FaultPoint::kRemoveDirectory), 3u);
}

TEST_F(RemoveTreeOnHost, SinglePassReportsWhatStayed) {
  fs::create_directories(root_ / "tree" / "a");
  ArmFault(FaultPoint::kRemoveDirectory, 1);
  EXPECT_FALSE(TryRemoveTree(At("tree")));
  EXPECT_TRUE(fs::exists(root_ / "tree" / "a"));
  EXPECT_TRUE(TryRemoveTree(At("tree")));
  EXPECT_FALSE(fs::exists(root_ / "tree"));
}

TEST_F(RemoveTreeOnHost, NamesThatAreNoUtf8GoWithTheTree) {
  // The removal hands the system back the bytes it listed, so a name that is not valid UTF-8
  // (which a UTF-16 round trip would change) goes like any other.
  fs::create_directories(root_ / "tree" / "sub\xff");
  std::ofstream(root_ / "tree" / "sub\xff" / "file\xfe.txt") << "x";
  EXPECT_TRUE(TryRemoveTree(At("tree")));
  EXPECT_FALSE(fs::exists(root_ / "tree"));
}

TEST_F(RemoveTreeOnHost, EntriesGoWhileTheirDirectoryIsRead) {
  // Many entries and directories in one level: each is deleted while its directory's listing
  // goes on, and none is passed over.
  for (int i = 0; i < 300; ++i) {
    fs::create_directories(root_ / "tree" / ("d" + std::to_string(i)) / "inner");
    std::ofstream(root_ / "tree" / ("f" + std::to_string(i))) << i;
    std::ofstream(root_ / "tree" / ("d" + std::to_string(i)) / "inner" / "x") << i;
  }
  EXPECT_TRUE(TryRemoveTree(At("tree")));
  EXPECT_FALSE(fs::exists(root_ / "tree"));
}

struct DeepRemoval {
  WideString top;  // the tree to remove
};

void* RemoveOnSmallStack(void* argument) {
  RemoveTree(static_cast<DeepRemoval*>(argument)->top);
  return nullptr;
}

TEST_F(RemoveTreeOnHost, DeepTreeNeedsNoCallStack) {
  // 3000 levels on a thread with 256 KiB of stack: a removal that recursed per level would run
  // out of it. Each level holds one open descriptor while it is worked on.
  constexpr int kDepth = 3000;
  rlimit files;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_max != RLIM_INFINITY && files.rlim_max < kDepth + 64) GTEST_SKIP() << "too few descriptors";
  rlimit raised = files;
  raised.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &raised);

  fs::create_directory(root_ / "tree");
  int level = open((root_ / "tree").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < kDepth && level >= 0; ++i) {
    mkdirat(level, "d", 0755);
    int next = openat(level, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(level);
    level = next;
  }
  ASSERT_GE(level, 0);
  close(openat(level, "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  close(level);

  DeepRemoval removal{At("tree")};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, RemoveOnSmallStack, &removal), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  setrlimit(RLIMIT_NOFILE, &files);
  EXPECT_FALSE(fs::exists(root_ / "tree"));
}

}  // namespace
}  // namespace quillmar
