/*
 * Checks how the program's own name is cut off a raw command line and how the installer's line is
 * put together. Each table row pairs a line with the tail that must remain, and one parameterised
 * test compares it with ArgumentTailOf. A separate test covers BuildInstallerCommandLine, which
 * takes such a tail.
 */
#include <gtest/gtest.h>

#include <string>

#include "bootstrap/argument_tail.h"

namespace quillmar {
namespace {

struct TailCase {
  const char* name;      // case name
  std::u16string line;   // the raw command line
  std::u16string tail;   // what the installer gets after its own quoted path
  friend void PrintTo(const TailCase& c, std::ostream* out) { *out << c.name; }
};

class ArgumentTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(ArgumentTailTest, CutsOnlyTheProgramName) {
  EXPECT_EQ(ArgumentTailOf(GetParam().line), GetParam().tail);
}

// A quoted name ends at its closing quote, an unquoted one at the first blank, and a tab is no
// blank. In "setup.exe\t/S /D" the name therefore runs through /S and the tail is /D.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentTailTest,
    ::testing::Values(
        TailCase{"QuotedNameOnly", u"\"C:\\a b\\setup.exe\"", u""},
        TailCase{"QuotedNameThenArguments", u"\"C:\\a b\\setup.exe\" /S /D=x", u"/S /D=x"},
        TailCase{"SeveralBlanksDroppedInnerAndTrailingKept", u"\"s.exe\"    a  b   ", u"a  b   "},
        TailCase{"TextGluedToClosingQuote", u"\"s.exe\"/quiet x", u"/quiet x"},
        TailCase{"LoneQuote", u"\"", u""},
        TailCase{"OpeningQuoteWithoutClosingOne", u"\"C:\\setup.exe /S", u""},
        TailCase{"UnquotedWithoutBlank", u"setup.exe", u""},
        TailCase{"UnquotedTabIsPartOfTheName", u"setup.exe\t/S", u""},
        TailCase{"TabBeforeALaterBlank", u"setup.exe\t/S /D", u"/D"},
        TailCase{"UnquotedNameThenArguments", u"setup.exe  /S", u"/S"},
        TailCase{"LeadingBlankMeansEmptyName", u"   a b", u"a b"},
        TailCase{"TabAfterQuotedNameIsKept", u"\"s.exe\"\tx", u"\tx"},
        TailCase{"QuotesAndBackslashesVerbatim", u"\"s.exe\" \"a\\\\\" \\\"b\\\" c\\", u"\"a\\\\\" \\\"b\\\" c\\"},
        TailCase{"ChineseArguments", u"\"安装.exe\" 目录=\"D:\\软件\"", u"目录=\"D:\\软件\""},
        TailCase{"Empty", u"", u""}),
    [](const ::testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

// The tail's own blanks stay: two in "  /S " plus the added one make three.
TEST(BuildInstallerCommandLine, QuotesThePathAndAddsOneBlankOnlyBeforeATail) {
  EXPECT_EQ(BuildInstallerCommandLine(u"C:\\t\\QuillmarInstaller.exe", u""), u"\"C:\\t\\QuillmarInstaller.exe\"");
  EXPECT_EQ(BuildInstallerCommandLine(u"C:\\t\\QuillmarInstaller.exe", u"  /S "),
            u"\"C:\\t\\QuillmarInstaller.exe\"   /S ");
}

}  // namespace
}  // namespace quillmar
