/*
 * Checks the splitting of a command line into arguments and the quoting that builds one. The table
 * holds SplitCommandLine to literal results; the round trip then uses that split to judge
 * JoinCommandLine, so a table failure is best settled first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace quillmar {
namespace {

struct SplitCase {
  const char* name;                    // case name
  std::u16string line;                 // command line
  std::vector<std::u16string> argv;    // what the C runtime's parser gives
  friend void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, FollowsTheRuntimeRules) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().argv);
}

// Two backslashes before a quote give one backslash and the quote opens a quoted part; three give
// one backslash and a literal quote. In the program name a backslash escapes nothing, so the quote
// after it closes the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"Plain", u"p a b", {u"p", u"a", u"b"}},
        SplitCase{"QuotedProgramKeepsBackslashes", u"\"C:\\a b\\\" x", {u"C:\\a b\\", u"x"}},
        SplitCase{"BlanksAndTabsSeparate", u"p \t a\t\tb  ", {u"p", u"a", u"b"}},
        SplitCase{"QuotedArgument", u"p \"a b\" c", {u"p", u"a b", u"c"}},
        SplitCase{"EvenBackslashesBeforeQuote", u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
        SplitCase{"OddBackslashesBeforeQuote", u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
        SplitCase{"BackslashesNotBeforeQuote", u"p \\\\server\\share", {u"p", u"\\\\server\\share"}},
        SplitCase{"DoubledQuoteInsideQuotes", u"p \"a\"\"b\"", {u"p", u"a\"b"}},
        SplitCase{"EmptyQuotedArgument", u"p \"\" x", {u"p", u"", u"x"}},
        SplitCase{"ProgramOnly", u"p", {u"p"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The empty argument survives only if it is written as a quoted pair, as bare blanks would drop
// it.
TEST(JoinCommandLine, EveryArgumentSurvivesTheRoundTrip) {
  std::vector<std::u16string> argv = {u"C:\\prog dir\\p.exe", u"plain", u"two words", u"", u"tab\there",
                                      u"quote\"inside", u"trailing\\", u"dir\\ with\\\\", u"\\\"", u"中文 参数"};
  EXPECT_EQ(SplitCommandLine(JoinCommandLine(argv)), argv);
}

TEST(QuoteArgument, LeavesPlainArgumentsAlone) {
  EXPECT_EQ(QuoteArgument(u"/S"), u"/S");
  EXPECT_EQ(QuoteArgument(u"C:\\a\\b"), u"C:\\a\\b");
  // The blank forces quotes, and the last backslash is doubled so that it does not escape the
  // closing one.
  EXPECT_EQ(QuoteArgument(u"a b\\"), u"\"a b\\\\\"");
}

}  // namespace
}  // namespace quillmar
