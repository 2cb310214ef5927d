// Special files exist only where POSIX makes them: a named pipe in the runtime tree is refused.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/packer/temp_tree.h"
#include "tools/tree/runtime_tree.h"

namespace quillmar {
namespace {

TEST(SpecialFileTest, NamedPipeIsRefused) {
  TempTree tree;
  tree.Write("QuillmarInstaller.exe", "MZ");
  ASSERT_EQ(mkfifo(tree.At("pipe").c_str(), 0600), 0);
  RuntimeTree listing;
  std::vector<std::string> refusals;
  EXPECT_FALSE(ListRuntimeTree(tree.root, &listing, &refusals));
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0], "\"pipe\": is a special file (device, pipe or socket); the bootstrap unpacks only directories "
                        "and regular files: remove it from the tree (the installer can make it when it runs)");
}

}  // namespace
}  // namespace quillmar
