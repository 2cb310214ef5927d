/*
 * Runs one table of member names through two tests, so each name is judged both by the packer's
 * MemberNameRefusal and by the bootstrap's CheckMemberName. The first test pins the packer's
 * verdict and a part of its message. The second compares the two checks in one direction: a name
 * the bootstrap does not accept must get a refusal from the packer. A row added to the table is
 * therefore run by both tests, with no state shared between rows.
 */
#include "tools/tree/member_name_rules.h"

#include <gtest/gtest.h>

#include "archive/member_name_check.h"
#include "platform/tree_removal.h"

namespace quillmar {
namespace {

// The label becomes part of the gtest name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct NameCase {
  const char* label;    // test name
  const char* name;     // member name as the packer would write it
  const char* because;  // a fragment of the refusal; empty when the name is accepted
};

class MemberNameRulesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(MemberNameRulesTest, RefusesWhatWindowsCannotHold) {
  const NameCase& c = GetParam();
  const std::string refusal = MemberNameRefusal(c.name);
  // An empty fragment needs its own branch: find("") matches at position 0 of any string, so the
  // search below would pass even for a name that was wrongly refused.
  if (c.because[0] == '\0') {
    EXPECT_EQ(refusal, "") << c.name;
  } else {
    EXPECT_NE(refusal.find(c.because), std::string::npos) << c.name << " gave: " << refusal;
  }
}

// Whatever the bootstrap would refuse at unpack time, the packer refuses before: a package never
// fails on a name its packer let through.
TEST_P(MemberNameRulesTest, RefusesAtLeastWhatTheBootstrapRefuses) {
  const NameCase& c = GetParam();
  // A name the bootstrap accepts asserts nothing here, so the packer may be the stricter of the
  // two. When the bootstrap refuses, any non-empty message will do; its wording is the first
  // test's concern.
  if (CheckMemberName(Utf8ToWide(c.name)) != MemberNameVerdict::kAccepted) {
    EXPECT_NE(MemberNameRefusal(c.name), "") << c.name;
  }
}

// Literals such as "a\x01" "b" are split because a hex escape takes every hex digit after it:
// "\x01b" would be the single byte 0x1B. The UTF-8 rows sit on the edges of the encoding: C0 AF
// and E0 80 AF are overlong forms of '/' (0x2F), ED A0 80 is the first surrogate, U+D800, and F4
// 90 80 80 would be 0x110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Names, MemberNameRulesTest,
    ::testing::Values(
        NameCase{"Plain", "QuillmarInstaller.exe", ""},
        NameCase{"Nested", "lib/python/site.py", ""},
        NameCase{"Chinese", "数据/说明文件.txt", ""},
        NameCase{"FourByteSequence", "\xF0\x9F\x93\xA6.txt", ""},
        NameCase{"LeadingDot", ".config/x", ""},
        NameCase{"DotsInside", "a..b/c", ""},
        NameCase{"DeviceNameAsPartOfWord", "CONSOLE.txt", ""},
        NameCase{"DeviceNameLater", "mycon", ""},
        NameCase{"Com0", "COM0", "reserved device name"},
        NameCase{"Lpt0WithExtension", "lpt0.txt", "reserved device name"},
        NameCase{"ComTenIsNoDevice", "COM10.log", ""},
        NameCase{"DollarInName", "a$b", ""},
        NameCase{"DotDot", "../evil", "dots and blanks"},
        NameCase{"DotDotInside", "a/../../evil", "dots and blanks"},
        NameCase{"DotDotTrailingDot", "a/.../b", "dots and blanks"},
        NameCase{"DotDotTrailingBlank", "a/.. /b", "dots and blanks"},
        NameCase{"SingleDot", "a/./b", "dots and blanks"},
        NameCase{"EmptyComponent", "a//b", "empty path component"},
        NameCase{"TrailingDot", "readme.", "ends in a dot or blank"},
        NameCase{"TrailingBlank", "dir /file", "ends in a dot or blank"},
        NameCase{"Colon", "C:evil", "':'"},
        NameCase{"Stream", "file.txt:stream", "':'"},
        NameCase{"Backslash", "a\\b", "'\\'"},
        NameCase{"Less", "a<b", "'<'"},
        NameCase{"Greater", "a>b", "'>'"},
        NameCase{"Quote", "a\"b", "'\"'"},
        NameCase{"Pipe", "a|b", "'|'"},
        NameCase{"Question", "a?b", "'?'"},
        NameCase{"Star", "a*b", "'*'"},
        NameCase{"Control", "a\x01" "b", "control character (code 1)"},
        NameCase{"Tab", "a\tb", "control character (code 9)"},
        NameCase{"Con", "CON", "reserved device name"},
        NameCase{"ConLowerWithExtension", "sub/con.txt", "reserved device name"},
        NameCase{"NulDoubleExtension", "nul.tar.gz", "reserved device name"},
        NameCase{"PrnBlankBeforeExtension", "PRN .log", "reserved device name"},
        NameCase{"Aux", "Aux", "reserved device name"},
        NameCase{"Com1", "COM1", "reserved device name"},
        NameCase{"Com9Directory", "com9/file", "reserved device name"},
        NameCase{"Lpt5", "lpt5.dat", "reserved device name"},
        NameCase{"ComSuperscriptOne", "COM\xC2\xB9", "reserved device name"},
        NameCase{"LptSuperscriptThree", "lpt\xC2\xB3.txt", "reserved device name"},
        NameCase{"ConIn", "CONIN$", "reserved device name"},
        NameCase{"ConOutWithExtension", "conout$.txt", "reserved device name"},
        NameCase{"StrayContinuationByte", "a\x80z", "not valid UTF-8"},
        NameCase{"OverlongSlash", "a\xC0\xAF" "b", "not valid UTF-8"},
        NameCase{"Surrogate", "\xED\xA0\x80", "not valid UTF-8"},
        NameCase{"TruncatedSequence", "\xE6\x95", "not valid UTF-8"},
        NameCase{"OverlongThreeBytes", "\xE0\x80\xAF", "not valid UTF-8"},
        NameCase{"BeyondLastCodePoint", "\xF4\x90\x80\x80", "not valid UTF-8"},
        NameCase{"LeadByteF5", "\xF5\x80\x80\x80", "not valid UTF-8"},
        NameCase{"CutShortBeforeAnotherLead", "\xE6\x95\xE6\x95\xB0", "not valid UTF-8"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quillmar
