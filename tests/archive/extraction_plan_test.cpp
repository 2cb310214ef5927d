// The order the extraction plan puts between members that a system may take for one path: what
// is done, whatever the writers' timing, before each entry is created.
#include "archive/extraction_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/archive/ustar_writer.h"

namespace quillmar {
namespace {

// done[i][j]: entry j is done, whatever the timing, before entry i is created, as the writer
// pool keeps the plan (file_writer_pool.h): an entry other than a file is made by the extracting
// thread, so every later entry is handed out after it; an entry starts only once its earlier
// file (`after`), every entry up to `afterThrough` and, with `afterAll`, every earlier file are
// done, and so after what those waited for.
std::vector<std::vector<bool>> DoneBefore(const ExtractionPlan& plan) {
  const std::vector<PlannedEntry>& entries = plan.entries;
  const size_t n = entries.size();
  std::vector<std::vector<bool>> done(n, std::vector<bool>(n, false));
  for (size_t i = 0; i < n; ++i) {
    auto follow = [&](size_t j) {
      done[i][j] = true;
      for (size_t k = 0; k < j; ++k) {
        if (done[j][k]) done[i][k] = true;
      }
    };
    const PlannedEntry& entry = entries[i];
    for (size_t j = 0; j < i; ++j) {
      const bool isFile = entries[j].kind == PlannedKind::kFile;
      if (!isFile || (entry.afterAll) || static_cast<std::int64_t>(j) <= entry.afterThrough ||
          static_cast<std::int64_t>(j) == entry.after) {
        follow(j);
      }
    }
  }
  return done;
}

// DoneBefore of the plan of an archive of `members` (a name ending in '/' is a directory).
std::vector<std::vector<bool>> OrderOf(const std::vector<std::string>& members) {
  std::string archive;
  for (const std::string& name : members) {
    if (name.back() == '/') {
      test::AppendDirectory(&archive, name);
    } else {
      test::AppendEntry(&archive, name, "data of " + name);
    }
  }
  test::AppendEndMarker(&archive);
  ExtractionPlan plan;
  PlanExtraction(test::Bytes(archive), archive.size(), u"C:\\rt", &plan);
  EXPECT_TRUE(plan.complete);
  EXPECT_EQ(plan.entries.size(), members.size());
  std::vector<std::vector<bool>> done = DoneBefore(plan);
  ReleaseExtractionPlan(&plan);
  return done;
}

struct OrderCase {
  const char* name;                          // case name
  std::vector<std::string> members;          // in member order; a name ending in '/' is a directory
  std::vector<std::pair<int, int>> ordered;  // (later, earlier): the later is created once the earlier is done
  std::vector<std::pair<int, int>> free;     // (later, earlier): the writers may work on both at once
  friend void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }
};

class PlanOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PlanOrder, MembersThatMayBeOnePathComeInMemberOrder) {
  const std::vector<std::string>& members = GetParam().members;
  const std::vector<std::vector<bool>> done = OrderOf(members);
  ASSERT_EQ(done.size(), members.size());
  for (const auto& [later, earlier] : GetParam().ordered) {
    EXPECT_TRUE(done[later][earlier]) << members[later] << " may be created before " << members[earlier] << " is done";
  }
  for (const auto& [later, earlier] : GetParam().free) {
    EXPECT_FALSE(done[later][earlier]) << members[later] << " waits for " << members[earlier];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanOrder,
    ::testing::Values(
        OrderCase{"SameNameLetterCaseAside", {"a", "b", "A"}, {{2, 0}}, {{1, 0}, {2, 1}}},
        OrderCase{"DirectoryMemberOfAFilesName", {"a", "A/"}, {{1, 0}}, {}},
        // A file, then a member that needs a directory where the file is.
        OrderCase{"FileThenMemberBelowIt", {"a", "b", "A/x"}, {{2, 0}}, {{1, 0}, {2, 1}}},
        OrderCase{"FileThenDirectoryMemberBelowIt", {"a", "A/y/"}, {{1, 0}}, {}},
        OrderCase{"FileThenMemberFurtherDown", {"lib/a", "other", "LIB/A/b/x"}, {{2, 0}}, {{1, 0}, {2, 1}}},
        OrderCase{"SpellingsOfOnePath", {"./a", "A//x", "a/./y/"}, {{1, 0}, {2, 0}}, {}},
        OrderCase{"NonAsciiLetterCase", {"\xC3\x84", "\xC3\xA4/x"}, {{1, 0}}, {}},  // Ä, then ä/x
        OrderCase{"FilesBelowStayFreeOfEachOther", {"a", "A/x", "A/y"}, {{1, 0}, {2, 0}}, {{2, 1}}},
        // A directory made for a file, then a file where that directory is.
        OrderCase{"DirectoryMadeForAFileThenFile", {"A/x", "b", "a"}, {{2, 0}}, {{1, 0}}},
        OrderCase{"DirectoryMadeFurtherDownThenFile", {"d/A/x/y", "D/a"}, {{1, 0}}, {}},
        OrderCase{"EveryFileThatMayHaveMadeTheDirectory", {"A/x", "A/y", "a"}, {{2, 0}, {2, 1}}, {{1, 0}}},
        // A short name may stand for any other name, in any component.
        OrderCase{"ShortNameDirectoryAfterEveryFile", {"directory", "b", "DIRECT~1/x"}, {{2, 0}, {2, 1}}, {{1, 0}}},
        OrderCase{"ShortNameDirectoryMemberAfterEveryFile", {"directory", "DIRECT~1/"}, {{1, 0}}, {}},
        OrderCase{"FileAfterAShortNameDirectory", {"DIRECT~1/x", "directory"}, {{1, 0}}, {}},
        OrderCase{"DirectoryMemberAfterAShortName", {"XYZABC~1/a", "xyzabcdefg/"}, {{1, 0}}, {}},
        // Other paths leave the writers free.
        OrderCase{"OtherPathsStayFree",
                  {"a/x", "a/y", "b", "x/a", "c/A/z", "ab/c", "a.txt"},
                  {},
                  {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 3}, {5, 0}, {5, 2}, {6, 0}, {6, 1}}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Far more paths than the plan's table of paths first holds: what was planned before the table
// grew still orders what comes after.
TEST(PlanOrder, PathsPlannedBeforeTheTableGrewStillCount) {
  std::vector<std::string> members;
  for (int i = 0; i < 3000; ++i) members.push_back("d" + std::to_string(i) + "/x");
  members.push_back("D3");
  members.push_back("d2999");
  members.push_back("d5/x/y");
  const std::vector<std::vector<bool>> done = OrderOf(members);
  ASSERT_EQ(done.size(), 3003u);
  EXPECT_TRUE(done[3000][3]);
  EXPECT_FALSE(done[3000][4]);
  EXPECT_TRUE(done[3001][2999]);
  EXPECT_TRUE(done[3002][5]);
  EXPECT_FALSE(done[3002][6]);
}

// The spellings of one path share their key; other paths have their own.
TEST(PathKey, SpellingsOfOnePathShareTheirKey) {
  EXPECT_EQ(PathKey(u"a\\b"), PathKey(u"A\\\\B\\"));
  EXPECT_EQ(PathKey(u"a\\b"), PathKey(u".\\a\\.\\b"));
  EXPECT_EQ(PathKey(u"\\a\\b"), PathKey(u"a\\b"));
  EXPECT_EQ(PathKey(u"\u00C4\\x"), PathKey(u"\u00E4\\X"));  // letter case beyond ASCII
  EXPECT_NE(PathKey(u"a\\b"), PathKey(u"ab"));
  EXPECT_NE(PathKey(u"a\\b"), PathKey(u"b\\a"));
  EXPECT_NE(PathKey(u"a\\b"), PathKey(u"a\\b\\c"));
  EXPECT_NE(PathKey(u"a\\b"), PathKey(u"b"));
}

}  // namespace
}  // namespace quillmar
