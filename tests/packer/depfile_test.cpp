// The depfile names the setup and every file and directory of the tree, root included, with
// the characters a Makefile rule would misread escaped, and an empty rule for each.
#include "tools/tree/depfile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/packer/temp_tree.h"

namespace quillmar {
namespace {

TEST(DepfileTest, NamesEveryEntryEscaped) {
  TempTree tree;
  tree.Write("my tree #1/QuillmarInstaller.exe", "MZ");
  tree.Write("my tree #1/data $x/a b.txt", "a");
  tree.MakeDirectory("my tree #1/empty");
  const std::filesystem::path root = tree.At("my tree #1");
  RuntimeTree listing;
  std::vector<std::string> refusals;
  ASSERT_TRUE(ListRuntimeTree(root, &listing, &refusals));
  const std::string base = tree.root.generic_string();
  const std::string dir = base + "/my\\ tree\\ \\#1";
  const std::string expectedDependencies[] = {dir, dir + "/QuillmarInstaller.exe", dir + "/data\\ $$x", dir + "/data\\ $$x/a\\ b.txt",
                                              dir + "/empty"};
  std::string expected = base + "/Setup\\ 1.exe:";
  for (const std::string& dependency : expectedDependencies) expected += " \\\n  " + dependency;
  expected += "\n";
  for (const std::string& dependency : expectedDependencies) expected += "\n" + dependency + ":\n";
  EXPECT_EQ(DepfileText(tree.At("Setup 1.exe"), root, listing), expected);

  std::string error;
  ASSERT_TRUE(WriteDepfile(tree.At("setup.d"), expected, &error)) << error;
  std::ifstream written(tree.At("setup.d"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), expected);
  EXPECT_FALSE(std::filesystem::exists(tree.At("setup.d.partial")));
}

// A hard link (or a symbolic link) left at the depfile's partial name is replaced, never written
// through: the file it names keeps its bytes.
TEST(DepfileTest, LinkAtThePartialNameIsReplacedNotWrittenThrough) {
  TempTree tree;
  tree.Write("runtime/data.txt", "the tree's own bytes");
  std::filesystem::create_hard_link(tree.At("runtime/data.txt"), tree.At("setup.d.partial"));
  tree.Write("other.txt", "someone else's bytes");
  std::filesystem::create_symlink(tree.At("other.txt"), tree.At("second.d.partial"));
  std::string error;
  ASSERT_TRUE(WriteDepfile(tree.At("setup.d"), "setup.exe: a\n", &error)) << error;
  ASSERT_TRUE(WriteDepfile(tree.At("second.d"), "setup.exe: b\n", &error)) << error;
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read(tree.At("runtime/data.txt")), "the tree's own bytes");
  EXPECT_EQ(read(tree.At("other.txt")), "someone else's bytes");
  EXPECT_EQ(read(tree.At("setup.d")), "setup.exe: a\n");
  EXPECT_EQ(read(tree.At("second.d")), "setup.exe: b\n");
}

}  // namespace
}  // namespace quillmar
