// --follow-links: a symbolic link in the tree is listed as what it leads to, inside the tree or
// outside it; links that lead nowhere, round a loop or back into a directory that holds them are
// refused by name. Symbolic links are a POSIX thing here (under Wine, Unix links show as the
// files they lead to), so these cases run on the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>

#include "archive/tar_extractor.h"
#include "tests/packer/package_builder.h"
#include "tests/packer/temp_tree.h"
#include "tools/host/host_io.h"
#include "tools/pack/package_stream.h"
#include "tools/tree/runtime_tree.h"

namespace quillmar {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

std::string Content(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class FollowLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("runtime/QuillmarInstaller.exe", "MZ");
    tree_.Write("runtime/data/real.txt", "inside");
    tree_.Write("outside/lib/x.dll", "outside library");
    tree_.Write("outside/file.txt", "outside file");
  }
  void Link(const std::string& target, const std::string& name) {
    std::filesystem::create_symlink(target, tree_.At("runtime/" + name));
  }
  bool List(LinkTreatment links = LinkTreatment::kFollow) {
    return ListRuntimeTree(tree_.At("runtime"), &listing_, &refusals_, links);
  }
  const TreeEntry* Entry(const std::string& name) const {
    for (const TreeEntry& entry : listing_.entries) {
      if (entry.memberName == name) return &entry;
    }
    return nullptr;
  }

  TempTree tree_;
  RuntimeTree listing_;
  std::vector<std::string> refusals_;
};

// Links to a file and a directory inside the tree and outside it, absolute and relative: each is
// listed under its own name as what it leads to, read from the target's own path, with the
// target's identity. A link to a file of the tree is that file's bytes, so it is stored once.
TEST_F(FollowLinksTest, LinksAreListedAsWhatTheyLeadTo) {
  Link("data/real.txt", "to-file.txt");
  Link(tree_.At("runtime/data").string(), "to-dir");
  Link(tree_.At("outside/lib").string(), "ext");
  Link("../outside/file.txt", "ext-file.txt");
  ASSERT_TRUE(List()) << Joined(refusals_);
  std::vector<std::string> names;
  for (const TreeEntry& entry : listing_.entries) names.push_back(entry.memberName);
  EXPECT_EQ(names, (std::vector<std::string>{"QuillmarInstaller.exe", "data/", "data/real.txt", "ext/", "ext/x.dll",
                                             "ext-file.txt", "to-dir/", "to-dir/real.txt", "to-file.txt"}));
  const TreeEntry* outside = Entry("ext/x.dll");
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->source, std::filesystem::canonical(tree_.At("outside/lib/x.dll")));
  EXPECT_EQ(outside->identity, QueryFileIdentity(tree_.At("outside/lib/x.dll"), false));
  EXPECT_EQ(Entry("ext-file.txt")->size, std::string("outside file").size());
  EXPECT_EQ(Entry("to-file.txt")->linkName, "data/real.txt");
  EXPECT_EQ(Entry("to-dir/real.txt")->linkName, "data/real.txt");
  EXPECT_EQ(listing_.linkCount, 2u);

  // Packed and unpacked, the links are the files and directories they led to.
  std::vector<std::uint8_t> archive;
  std::string error;
  ASSERT_TRUE(BuildArchive(listing_, &archive, nullptr, &error)) << error;
  TempTree target;
  std::atomic<std::int32_t> progress{5};
  ASSERT_TRUE(ExtractTar(archive.data(), archive.size(), target.root.u16string(), &progress, 2));
  EXPECT_EQ(Content(target.root / "ext" / "x.dll"), "outside library");
  EXPECT_EQ(Content(target.root / "ext-file.txt"), "outside file");
  EXPECT_EQ(Content(target.root / "to-dir" / "real.txt"), "inside");
  EXPECT_EQ(Content(target.root / "to-file.txt"), "inside");
  EXPECT_FALSE(std::filesystem::is_symlink(target.root / "to-dir"));
}

TEST_F(FollowLinksTest, WithoutTheOptionLinksAreRefused) {
  Link("data/real.txt", "to-file.txt");
  EXPECT_FALSE(List(LinkTreatment::kRefuse));
  ASSERT_EQ(refusals_.size(), 1u) << Joined(refusals_);
  EXPECT_NE(refusals_[0].find("\"to-file.txt\": is a symbolic link; the bootstrap unpacks only directories and regular "
                              "files: copy the link's target in its place (or pack with --follow-links)"),
            std::string::npos)
      << refusals_[0];
}

// Each link that cannot be followed is refused by its name and why; every one is reported.
TEST_F(FollowLinksTest, LinksThatCannotBeFollowedAreRefusedByName) {
  Link("missing.txt", "dangling.txt");
  Link("..", "data/up");             // the root, which holds it
  Link(".", "data/here");            // its own directory
  tree_.MakeDirectory("runtime/data/deeper");
  Link(tree_.At("runtime").string(), "data/deeper/root");  // absolute, two levels up
  Link("loop-b", "loop-a");
  Link("loop-a", "loop-b");
  Link("/dev/null", "device");
  EXPECT_FALSE(List());
  const std::vector<std::string> expected = {
      "\"dangling.txt\": is a symbolic link to \"missing.txt\", which leads to nothing",
      "\"data/up\": is a symbolic link to the runtime directory itself, which holds it, so following it would never end",
      "\"data/here\": is a symbolic link to \"data\", a directory that holds it",
      "\"data/deeper/root\": is a symbolic link to the runtime directory itself",
      "\"loop-a\": is a symbolic link to \"loop-b\" in a loop of links",
      "\"loop-b\": is a symbolic link to \"loop-a\" in a loop of links",
      "\"device\": is a special file",
  };
  for (const std::string& fragment : expected) {
    EXPECT_TRUE(std::any_of(refusals_.begin(), refusals_.end(),
                            [&](const std::string& r) { return r.find(fragment) != std::string::npos; }))
        << fragment << "\n" << Joined(refusals_);
  }
  EXPECT_EQ(refusals_.size(), expected.size()) << Joined(refusals_);
}

// A cycle through two links, each to a directory that holds the other's link: found when the
// walk comes back into a directory it is inside.
TEST_F(FollowLinksTest, CycleThroughTwoLinksIsRefused) {
  tree_.MakeDirectory("runtime/a");
  tree_.MakeDirectory("runtime/b");
  Link("../b", "a/to-b");
  Link("../a", "b/to-a");
  EXPECT_FALSE(List());
  EXPECT_TRUE(std::any_of(refusals_.begin(), refusals_.end(), [](const std::string& r) {
    return r.find("\"a/to-b/to-a\": is a symbolic link to \"a\", a directory that holds it") != std::string::npos;
  })) << Joined(refusals_);
}

// The packer's one-file checks hold for a followed file: it is the target that was listed, and a
// target swapped for another file after the listing is refused, not packed.
TEST_F(FollowLinksTest, TargetSwappedAfterTheListingIsRefused) {
  Link("../outside/file.txt", "ext-file.txt");
  ASSERT_TRUE(List()) << Joined(refusals_);
  std::filesystem::rename(tree_.At("outside/file.txt"), tree_.At("outside/old.txt"));  // kept, so its inode stays taken
  tree_.Write("outside/file.txt", "outside file");
  std::FILE* out = OpenHostFile(tree_.At("out.bin"), "wb");
  ASSERT_NE(out, nullptr);
  PackageStreamResult result;
  std::string error;
  EXPECT_FALSE(WritePackageStream(listing_, out, PackageStreamSettings{}, &result, &error));
  std::fclose(out);
  EXPECT_EQ(error.rfind("\"ext-file.txt\": was replaced by another file since it was listed", 0), 0u) << error;
}

}  // namespace
}  // namespace quillmar
