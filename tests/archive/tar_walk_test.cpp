// The walk's hard links: what each one is delivered with, and which ones fail the walk. The
// visitor here accepts every name, so that the walk's own rules show alone.
#include "archive/tar_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/archive/ustar_writer.h"

namespace quillmar {
namespace {

using test::AppendDirectory;
using test::AppendEndMarker;
using test::AppendEntry;
using test::AppendHardLink;

struct Seen {
  std::string name;
  char typeflag;
  std::string linkName;
  std::string data;
  const std::uint8_t* at;
};

struct Walked {
  bool complete;
  std::vector<Seen> members;
};

bool Collect(const TarMember& member, void* context) {
  static_cast<std::vector<Seen>*>(context)->push_back(
      {member.name, member.typeflag, member.linkName, std::string(reinterpret_cast<const char*>(member.data), member.size),
       member.data});
  return true;
}

Walked Walk(const std::string& archive) {
  const std::vector<std::uint8_t> exact(archive.begin(), archive.end());  // a read past the end shows under ASan
  Walked walked;
  walked.complete = WalkTar(exact.data(), exact.size(), Collect, &walked.members);
  for (Seen& seen : walked.members) seen.at = seen.at - exact.data() + test::Bytes(archive);
  return walked;
}

TEST(TarWalkLinks, LinkTakesTheDataOfTheEarlierFileInPlace) {
  std::string archive;
  AppendEntry(&archive, "lib/core.dll", std::string(1500, 'c'));
  AppendHardLink(&archive, "bin/core.dll", "lib/core.dll");
  AppendEndMarker(&archive);
  const Walked walked = Walk(archive);
  ASSERT_TRUE(walked.complete);
  ASSERT_EQ(walked.members.size(), 2u);
  const Seen& link = walked.members[1];
  EXPECT_EQ(link.name, "bin/core.dll");
  EXPECT_EQ(link.typeflag, '1');
  EXPECT_EQ(link.linkName, "lib/core.dll");
  EXPECT_EQ(link.data, std::string(1500, 'c'));
  EXPECT_EQ(link.at, walked.members[0].at);  // the file's own bytes in the buffer, not a copy
}

// The target is found by the name the extractor places: the last member written under it.
TEST(TarWalkLinks, LinkNamesTheLastFileWrittenUnderTheName) {
  std::string archive;
  AppendEntry(&archive, "a.txt", "first");
  AppendEntry(&archive, "a.txt", "second");
  AppendHardLink(&archive, "b.txt", "a.txt");
  AppendEntry(&archive, "a.txt", "third");  // after the link: not its content
  AppendHardLink(&archive, "a.txt", "a.txt");  // to itself: the file written before it
  AppendEndMarker(&archive);
  const Walked walked = Walk(archive);
  ASSERT_TRUE(walked.complete);
  ASSERT_EQ(walked.members.size(), 5u);
  EXPECT_EQ(walked.members[2].data, "second");
  EXPECT_EQ(walked.members[4].data, "third");
}

// Long link names come the ways long names come: a GNU long link ('K') or a pax "linkpath",
// which stands for the linkname field.
TEST(TarWalkLinks, LongLinkNamesFromGnuAndPaxRecords) {
  const std::string longName = std::string(120, 'd') + "/" + std::string(130, 'f');
  std::string archive;
  test::AppendPaxHeader(&archive, test::PaxRecord("path=" + longName));
  AppendEntry(&archive, "shortened", "long file");
  test::AppendLongName(&archive, longName, 'K');
  AppendHardLink(&archive, "gnu-link", "wrong");
  test::AppendPaxHeader(&archive, test::PaxRecord("linkpath=" + longName) + test::PaxRecord("path=pax/" + longName));
  AppendHardLink(&archive, "pax-link", "wrong");
  AppendHardLink(&archive, "plain-link", longName.substr(0, 100));  // the 'K' and pax names were for one entry each
  AppendEndMarker(&archive);
  const Walked walked = Walk(archive);
  ASSERT_EQ(walked.members.size(), 3u);
  EXPECT_FALSE(walked.complete);
  EXPECT_EQ(walked.members[1].linkName, longName);
  EXPECT_EQ(walked.members[1].data, "long file");
  EXPECT_EQ(walked.members[2].name, "pax/" + longName);
  EXPECT_EQ(walked.members[2].data, "long file");
}

// Hard-link members carry no data of their own, as tar reads them: the header after a link
// follows it at once, whatever its size field says (tar lists and extracts what lies there),
// and data that a pax size counts for a link are stepped over, never read as headers or as the
// file's content; they must lie inside the archive.
TEST(TarWalkLinks, ALinkHasNoDataBlocksUnlessAPaxSizeCountsThem) {
  std::string planted;
  AppendEntry(&planted, "planted.txt", "planted");
  test::UstarHeaderFields fields;
  fields.name = "b.txt";
  fields.typeflag = '1';
  fields.linkname = "a.txt";
  fields.size = static_cast<std::uint32_t>(planted.size());

  std::string archive;
  AppendEntry(&archive, "a.txt", "a");
  archive += test::UstarHeader(fields) + planted;
  AppendEntry(&archive, "c.txt", "c");
  AppendEndMarker(&archive);
  Walked walked = Walk(archive);
  ASSERT_TRUE(walked.complete);
  ASSERT_EQ(walked.members.size(), 4u);
  EXPECT_EQ(walked.members[1].data, "a");
  EXPECT_EQ(walked.members[2].name, "planted.txt");

  archive.clear();
  AppendEntry(&archive, "a.txt", "a");
  test::AppendPaxHeader(&archive, test::PaxRecord("size=" + std::to_string(planted.size())));
  fields.size = 0;
  archive += test::UstarHeader(fields) + planted;
  AppendEntry(&archive, "c.txt", "c");
  AppendEndMarker(&archive);
  walked = Walk(archive);
  ASSERT_TRUE(walked.complete);
  ASSERT_EQ(walked.members.size(), 3u);
  EXPECT_EQ(walked.members[1].data, "a");
  EXPECT_EQ(walked.members[2].name, "c.txt");

  std::string pastEnd;
  AppendEntry(&pastEnd, "a.txt", "a");
  test::AppendPaxHeader(&pastEnd, test::PaxRecord("size=4096"));
  pastEnd += test::UstarHeader(fields) + std::string(1024, '\0');
  EXPECT_FALSE(Walk(pastEnd).complete);
}

struct BrokenLinkCase {
  const char* label;
  void (*add)(std::string* archive);  // entries after "before.txt"; the last one is the link
  std::size_t delivered;              // members delivered before the link, "before.txt" included
};

void AppendSymbolicLink(std::string* archive, const std::string& name, const std::string& target) {
  test::UstarHeaderFields fields;
  fields.name = name;
  fields.typeflag = '2';
  fields.linkname = target;
  *archive += test::UstarHeader(fields);
}

const BrokenLinkCase kBrokenLinks[] = {
    {"ToALaterFile", [](std::string* a) { AppendHardLink(a, "link", "later.txt"); }, 1},
    {"ToItselfOnly", [](std::string* a) { AppendHardLink(a, "link", "link"); }, 1},
    {"ToNothing", [](std::string* a) { AppendHardLink(a, "link", ""); }, 1},
    {"ToADirectory", [](std::string* a) {
       AppendDirectory(a, "dir/");
       AppendHardLink(a, "link", "dir");
     }, 2},
    {"ToADirectoryBySlash", [](std::string* a) {
       AppendDirectory(a, "dir/");
       AppendHardLink(a, "link", "dir/");
     }, 2},
    {"ToAFileNamedAsADirectory", [](std::string* a) { AppendHardLink(a, "link", "before.txt/"); }, 1},
    {"ToAFileADirectoryReplaced", [](std::string* a) {
       AppendEntry(a, "x", "file");
       AppendDirectory(a, "x/");
       AppendHardLink(a, "link", "x");
     }, 3},
    {"ToAnotherHardLink", [](std::string* a) {
       AppendHardLink(a, "first", "before.txt");
       AppendHardLink(a, "link", "first");
     }, 2},
    {"ToASymbolicLink", [](std::string* a) {
       AppendSymbolicLink(a, "symbolic", "before.txt");
       AppendHardLink(a, "link", "symbolic");
     }, 2},
    // The name rules hold for the name a link gives too: a name they refuse is never a target,
    // even where an earlier member (which the extractor would have refused) carries it.
    {"ToARefusedName", [](std::string* a) {
       AppendEntry(a, "sub/../before.txt", "refused");
       AppendHardLink(a, "link", "sub/../before.txt");
     }, 2},
    {"ToADeviceName", [](std::string* a) {
       AppendEntry(a, "con.txt", "refused");
       AppendHardLink(a, "link", "con.txt");
     }, 2},
    // A link that would carry data but names nothing to write loses them: the archive is damaged.
    {"NamedDot", [](std::string* a) { AppendHardLink(a, ".", "before.txt"); }, 1},
    {"NamedNothing", [](std::string* a) {
       test::AppendPaxHeader(a, test::PaxRecord("path=."));
       AppendHardLink(a, "replaced", "before.txt");
     }, 1},
};

class BrokenLink : public ::testing::TestWithParam<BrokenLinkCase> {};

TEST_P(BrokenLink, FailsTheWalkAtTheLink) {
  std::string archive;
  AppendEntry(&archive, "before.txt", "b");
  GetParam().add(&archive);
  AppendEntry(&archive, "later.txt", "l");
  AppendEndMarker(&archive);
  const Walked walked = Walk(archive);
  EXPECT_FALSE(walked.complete);
  EXPECT_EQ(walked.members.size(), GetParam().delivered);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenLink, ::testing::ValuesIn(kBrokenLinks),
                         [](const ::testing::TestParamInfo<BrokenLinkCase>& info) { return std::string(info.param.label); });

TEST(TarWalkLinks, EmptyFileLinksWithoutAName) {
  // No data to lose: a link named "." to an empty file is passed like an empty file named ".".
  std::string archive;
  AppendEntry(&archive, "empty", "");
  AppendHardLink(&archive, ".", "empty");
  AppendEndMarker(&archive);
  EXPECT_TRUE(Walk(archive).complete);
}

}  // namespace
}  // namespace quillmar
