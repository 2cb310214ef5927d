// A tree file swapped after the listing for a pipe, a link or another file is refused when it
// is opened: a pipe is never read (the open does not wait for a writer), a link is not followed.
// Links and pipes in a tree are POSIX things here; the Windows layer's reparse-point refusal
// cannot be shown under Wine, which presents Unix links as the files they point to.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/packer/temp_tree.h"
#include "tools/host/host_io.h"
#include "tools/tree/input_identity.h"
#include "tools/pack/package_stream.h"

namespace quillmar {
namespace {

TEST(InputSwapTest, SwappedFileIsRefusedWithoutHanging) {
  struct Case {
    const char* what;
    void (*swap)(const TempTree&);
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"pipe", [](const TempTree& t) { ASSERT_EQ(mkfifo(t.At("runtime/data.bin").c_str(), 0600), 0); },
       "\"data.bin\": is no longer a regular file"},
      {"link", [](const TempTree& t) { std::filesystem::create_symlink(t.At("outside.bin"), t.At("runtime/data.bin")); },
       "\"data.bin\": has become a symbolic link since it was listed"},
      {"other file", [](const TempTree& t) { t.Write("runtime/data.bin", "1234"); },
       "\"data.bin\": was replaced by another file since it was listed"},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.Write("runtime/QuillmarInstaller.exe", "MZ");
    tree.Write("runtime/data.bin", "abcd");
    tree.Write("outside.bin", "abcd");
    RuntimeTree listing;
    std::vector<std::string> refusals;
    ASSERT_TRUE(ListRuntimeTree(tree.At("runtime"), &listing, &refusals));
    // The old file stays open under another name, so its inode cannot be reused by the new one.
    std::filesystem::rename(tree.At("runtime/data.bin"), tree.At("old.bin"));
    c.swap(tree);
    std::FILE* out = OpenHostFile(tree.At("out.bin"), "wb");
    ASSERT_NE(out, nullptr);
    PackageStreamResult result;
    std::string error;
    EXPECT_FALSE(WritePackageStream(listing, out, PackageStreamSettings{}, &result, &error)) << c.what;
    std::fclose(out);
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// An output name that is a symbolic link to an input is refused too: the name itself and the
// link's target both count as written.
TEST(OutputLinkTest, LinkToAnInputIsRefused) {
  TempTree tree;
  tree.Write("kit/stub.exe", "MZ stub");
  std::filesystem::create_symlink(tree.At("kit/stub.exe"), tree.At("Setup.exe"));
  std::string error;
  EXPECT_FALSE(CheckOutputsAreNotInputs({tree.At("Setup.exe")}, {{"the stub", tree.At("kit/stub.exe")}}, &error));
  EXPECT_NE(error.find("is the stub "), std::string::npos) << error;
}

}  // namespace
}  // namespace quillmar
