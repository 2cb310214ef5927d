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

}  // namespace
}  // namespace quillmar
