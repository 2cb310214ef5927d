// Which runs are unattended: the silent-argument list as the setup carries it, the arguments
// the installer receives split by the Windows rules and compared whole as the system compares
// them without letter case (under Wine the system's own comparison), and the order of the two
// reasons.
#include "bootstrap/boot_log_lines.h"
#include "bootstrap/unattended_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bootstrap/argument_tail.h"
#include "platform/command_line.h"
#include "platform/text_case.h"

namespace quillmar {
namespace {

std::vector<std::uint8_t> Units(const std::u16string& text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

// The command line `line` against the list `list` (its strings as the resource holds them).
bool Silent(const std::u16string& line, const std::u16string& list) {
  const std::vector<std::uint8_t> bytes = Units(list);
  return HasSilentArgument(line.data(), line.size(), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

struct CompareCase {
  const char* name;
  const char16_t* argument;
  const char16_t* silent;
  bool silentRun;
};

class SilentArgumentMatch : public testing::TestWithParam<CompareCase> {};

TEST_P(SilentArgumentMatch, WholeArgumentIgnoringCase) {
  const std::u16string list = std::u16string(u"/other") + u'\0' + GetParam().silent + u'\0' + u'\0';
  EXPECT_EQ(Silent(u"setup.exe first " + std::u16string(GetParam().argument), list), GetParam().silentRun);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SilentArgumentMatch,
    testing::Values(CompareCase{"Same", u"/S", u"/S", true}, CompareCase{"OtherCase", u"/s", u"/S", true},
                    CompareCase{"LongWord", u"--SiLeNt", u"--silent", true},
                    CompareCase{"Latin1", u"/ärger", u"/ÄRGER", true}, CompareCase{"Greek", u"/σιωπη", u"/ΣΙΩΠΗ", true},
                    CompareCase{"Cyrillic", u"/тихо", u"/ТИХО", true}, CompareCase{"Chinese", u"/静默", u"/静默", true},
                    CompareCase{"QuotedWhole", u"\"/S\"", u"/S", true},
                    CompareCase{"QuotesJoinAnArgument", u"\"/S x\"", u"/S", false},
                    CompareCase{"QuotedWithBlank", u"\"/S x\"", u"/S x", true},
                    CompareCase{"Longer", u"/Silent", u"/S", false}, CompareCase{"Shorter", u"/", u"/S", false},
                    CompareCase{"Inside", u"x/S", u"/S", false}, CompareCase{"OtherLetter", u"/T", u"/S", false}),
    [](const testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

TEST(SilentArguments, TheProgramNameAndTheListsEndDoNotCount) {
  const std::u16string list = std::u16string(u"/S\0--quiet\0\0/late\0", 19);
  EXPECT_TRUE(Silent(u"setup --QUIET", list));
  EXPECT_FALSE(Silent(u"/S", list));                 // the program name alone
  EXPECT_FALSE(Silent(u"\"/S\" x", list));          // a quoted program name
  EXPECT_FALSE(Silent(u"setup /late", list));        // after the empty string that ends the list
  EXPECT_TRUE(Silent(u"setup a\tb /s", std::u16string(u"/S", 2)));  // a last string without its NUL
  EXPECT_FALSE(Silent(u"setup /S", u""));
  EXPECT_FALSE(HasSilentArgument(u"setup /S", 8, nullptr, 0));
  // A list that is not 2-aligned in memory is not read.
  std::vector<std::uint8_t> shifted = Units(u"/S");
  shifted.insert(shifted.begin(), 0);
  EXPECT_FALSE(HasSilentArgument(u"setup /S", 8, shifted.data() + 1, 4));
  // An argument longer than any silent argument can be is skipped whole, not cut to match.
  const std::u16string longList = std::u16string(kMaxSilentArgumentLength, u'a');
  EXPECT_TRUE(Silent(u"setup " + longList, longList));
  EXPECT_FALSE(Silent(u"setup " + longList + u"a", longList));
}

// A run is silent exactly when the installer receives the silent argument: the silent check
// reads the arguments where the installer's tail begins, whatever the program name looks like.
struct TailAgreementCase {
  const char* name;     // case name
  std::u16string line;  // the setup's raw command line
  std::u16string tail;  // what the installer gets after its own quoted path
  bool silentRun;       // whether "/S" makes the run silent
  friend void PrintTo(const TailAgreementCase& c, std::ostream* out) { *out << c.name; }
};

class SilentArgumentWhereTheTailBegins : public testing::TestWithParam<TailAgreementCase> {};

TEST_P(SilentArgumentWhereTheTailBegins, SilentExactlyWhenTheInstallerReceivesIt) {
  const TailAgreementCase& c = GetParam();
  const std::u16string tail = ArgumentTailOf(c.line);
  EXPECT_EQ(tail, c.tail);
  const bool silent = Silent(c.line, std::u16string(u"/S\0", 3));
  EXPECT_EQ(silent, c.silentRun);
  // What the installer's C runtime gives it, its own path left out.
  const std::vector<std::u16string> received =
      SplitCommandLine(BuildInstallerCommandLine(u"C:\\t\\QuillmarInstaller.exe", tail));
  bool receivesSilentArgument = false;
  for (size_t i = 1; i < received.size(); ++i) {
    if (EqualIgnoringCase(received[i].data(), received[i].size(), u"/S", 2)) receivesSilentArgument = true;
  }
  EXPECT_EQ(silent, receivesSilentArgument) << "the installer receives the tail \"" << std::string(tail.begin(), tail.end())
                                            << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SilentArgumentWhereTheTailBegins,
    testing::Values(
        // An unquoted program name ends at a blank only: a tab is part of it.
        TailAgreementCase{"TabAfterUnquotedName", u"Setup.exe\t/S /v", u"/v", false},
        TailAgreementCase{"TabAfterUnquotedNameOnly", u"Setup.exe\t/S", u"", false},
        TailAgreementCase{"LineBeginsWithATab", u"\t/S", u"", false},
        TailAgreementCase{"TabInsideTheTail", u"Setup.exe /v\t/S", u"/v\t/S", true},
        TailAgreementCase{"TailBeginsWithTabs", u"Setup.exe \t\t/s", u"\t\t/s", true},
        TailAgreementCase{"TailOfTabsAlone", u"Setup.exe \t", u"\t", false},
        TailAgreementCase{"LeadingBlankMeansEmptyName", u" /S", u"/S", true},
        TailAgreementCase{"BlanksAlone", u"   ", u"", false},
        TailAgreementCase{"QuoteInsideUnquotedName", u"Set\"up /S", u"/S", true},
        TailAgreementCase{"QuoteAndBlankInsideUnquotedName", u"Set\" up\"\t/S", u"up\"\t/S", false},
        // A quoted program name ends at the next quotation mark.
        TailAgreementCase{"QuotedNameWithBlanks", u"\"C:\\My Setup\\Setup.exe\" /S", u"/S", true},
        TailAgreementCase{"SwitchInsideQuotedName", u"\"C:\\x /S\\Setup.exe\" /v", u"/v", false},
        TailAgreementCase{"TabAfterQuotedName", u"\"Setup.exe\"\t/S", u"\t/S", true},
        TailAgreementCase{"GluedToQuotedName", u"\"Setup.exe\"/S", u"/S", true},
        TailAgreementCase{"EmptyQuotedName", u"\"\" /S", u"/S", true},
        TailAgreementCase{"EmptyQuotedNameGlued", u"\"\"/S", u"/S", true},
        TailAgreementCase{"UnterminatedQuotedName", u"\"Setup.exe /S", u"", false},
        TailAgreementCase{"LoneQuote", u"\"", u"", false},
        TailAgreementCase{"QuotedSwitchAsProgramName", u"\"/S\"", u"", false},
        // The program name alone, and quoting inside the tail.
        TailAgreementCase{"ProgramNameOnly", u"Setup.exe", u"", false},
        TailAgreementCase{"SwitchAsProgramName", u"/S", u"", false},
        TailAgreementCase{"Empty", u"", u"", false},
        TailAgreementCase{"QuotedArgument", u"Setup.exe \"/S\"", u"\"/S\"", true},
        TailAgreementCase{"QuotedArgumentWithTab", u"Setup.exe \"/S\t\"", u"\"/S\t\"", false},
        TailAgreementCase{"EscapedQuotes", u"Setup.exe \\\"/S\\\"", u"\\\"/S\\\"", false},
        TailAgreementCase{"UnterminatedQuotedArgument", u"Setup.exe \"/S", u"\"/S", true}),
    [](const testing::TestParamInfo<TailAgreementCase>& info) { return std::string(info.param.name); });

TEST(Unattended, NoDesktopComesFirstAndEachReasonHasItsLine) {
  EXPECT_EQ(DecideUnattended(true, false), UnattendedReason::kAttended);
  EXPECT_EQ(DecideUnattended(true, true), UnattendedReason::kSilentArgument);
  EXPECT_EQ(DecideUnattended(false, false), UnattendedReason::kNoVisibleDesktop);
  EXPECT_EQ(DecideUnattended(false, true), UnattendedReason::kNoVisibleDesktop);
  EXPECT_EQ(UnattendedLogLine(UnattendedReason::kAttended), nullptr);
  EXPECT_STREQ(UnattendedLogLine(UnattendedReason::kSilentArgument), kLogUnattendedSilentArgument);
  EXPECT_STREQ(UnattendedLogLine(UnattendedReason::kNoVisibleDesktop),
               kLogUnattendedNoDesktop);
}

}  // namespace
}  // namespace quillmar
