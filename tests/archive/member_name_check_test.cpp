/*
 * Runs CheckMemberName over tables of UTF-8 member names and compares each verdict with the one
 * the row expects. One parameterised body serves both tables: names that must be refused for a
 * particular reason, and near misses that must be accepted. Each name is converted to UTF-16 and
 * judged twice, with '/' turned into '\' and with its separators as written, and both must give
 * the same verdict. Rows share no state, so their order does not matter.
 */
#include "archive/member_name_check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/tree_removal.h"

namespace quillmar {
namespace {

struct NameCase {
  // Becomes the test's name suffix, so it must be unique within its table and hold only letters,
  // digits and underscores.
  const char* label;
  const char* utf8Name;  // as stored in the archive
  // The exact reason, not just refused or accepted, so a row also pins which rule wins when a name
  // breaks several.
  MemberNameVerdict expected;
};

// The check sees the name as the extractor holds it: converted, with '\' separators.
WideString Converted(const char* utf8) {
  WideString name = Utf8ToWide(utf8);
  // Going unit by unit is enough: surrogate halves lie in D800 to DFFF, so none of them can equal
  // '/'.
  for (char16_t& c : name) {
    if (c == u'/') c = u'\\';
  }
  return name;
}

class MemberNameCheck : public ::testing::TestWithParam<NameCase> {};

TEST_P(MemberNameCheck, Judges) {
  const NameCase& c = GetParam();
  // EXPECT rather than ASSERT, so the second spelling is still judged when the first fails.
  // "a/../x" is checked as "a\..\x" here and unchanged below.
  EXPECT_EQ(CheckMemberName(Converted(c.utf8Name)), c.expected) << c.utf8Name;
  // The check does not depend on which separator the name was written with.
  EXPECT_EQ(CheckMemberName(Utf8ToWide(c.utf8Name)), c.expected) << c.utf8Name;
}

// Expected for a component of only dots and blanks with at least two dots: "... /x" and ". ./x"
// get it, ". /x" does not. "a/../x" is refused too, although it would resolve to a path inside.
constexpr auto kParent = MemberNameVerdict::kParentComponent;
// Expected wherever a colon stands in the name, be it after a drive letter or before a stream
// name.
constexpr auto kDesignator = MemberNameVerdict::kDesignator;
// Expected in any component and any letter case, judged on the part before the first dot with its
// trailing blanks dropped: "aux  .txt" counts as "aux", "con.tar.gz" as "con".
constexpr auto kDevice = MemberNameVerdict::kReservedDevice;
// Expected only where no rule above applies: "CON." also ends in a dot but is a device, "foo.." is
// not. A component that is exactly "." is exempt, so "./x" is accepted while ". /x" is refused.
constexpr auto kTrailing = MemberNameVerdict::kTrailingDotOrBlank;
constexpr auto kAccepted = MemberNameVerdict::kAccepted;

INSTANTIATE_TEST_SUITE_P(
    Hostile, MemberNameCheck,
    ::testing::Values(
        NameCase{"DotDot", "..", kParent},
        NameCase{"DotDotSlashName", "../x", kParent},
        NameCase{"ClimbsPastTop", "a/../../x", kParent},
        NameCase{"ClimbsOneLevelInside", "a/../x", kParent},
        NameCase{"DotDotTrailingSlash", "a/../", kParent},
        NameCase{"DotDotBackslash", "..\\x", kParent},
        NameCase{"DotDotBlank", ".. /x", kParent},
        NameCase{"ThreeDotsBlank", "... /x", kParent},
        NameCase{"ThreeDots", ".../x", kParent},
        NameCase{"DotDotTrailingDot", ".../", kParent},
        NameCase{"DotBlankDot", ". ./x", kParent},
        NameCase{"DotDotLastComponent", "a/..", kParent},
        NameCase{"DotDotBlanksLast", "a/..  ", kParent},
        NameCase{"DriveRelative", "C:x", kDesignator},
        NameCase{"DriveAbsolute", "C:/Windows/x", kDesignator},
        NameCase{"Stream", "x:y", kDesignator},
        NameCase{"StreamInDirectory", "dir/file.txt::$DATA", kDesignator},
        NameCase{"Console", "CON", kDevice},
        NameCase{"NulWithExtension", "nul.txt", kDevice},
        NameCase{"PortTrailingBlank", "COM1 ", kDevice},
        NameCase{"AuxWithExtension", "AUX.js", kDevice},
        NameCase{"PrinterInDirectory", "docs/prn", kDevice},
        NameCase{"DeviceAsDirectory", "lpt9/readme", kDevice},
        NameCase{"PortZero", "com0", kDevice},
        NameCase{"PortSuperscriptOne", "COM\xC2\xB9", kDevice},
        NameCase{"PortSuperscriptTwoExtension", "lpt\xC2\xB2.log", kDevice},
        NameCase{"PortSuperscriptThree", "COM\xC2\xB3", kDevice},
        NameCase{"ConsoleInput", "CONIN$", kDevice},
        NameCase{"ConsoleOutputLowerCase", "conout$.txt", kDevice},
        NameCase{"DeviceTrailingDot", "CON.", kDevice},
        NameCase{"DeviceTrailingDots", "nul..", kDevice},
        NameCase{"DeviceBlanksBeforeExtension", "aux  .txt", kDevice},
        NameCase{"DeviceTwoExtensions", "con.tar.gz", kDevice},
        // The short form would drop these dots and blanks, the "\\?\" form would keep them.
        NameCase{"DotDotSuffixedName", "foo..", kTrailing},
        NameCase{"FileTrailingDot", "x.txt.", kTrailing},
        NameCase{"FileTrailingBlank", "x.txt ", kTrailing},
        NameCase{"DirectoryTrailingDot", "a./x", kTrailing},
        NameCase{"DirectoryTrailingBlanks", "lib  /x", kTrailing},
        NameCase{"DotThenBlank", ". /x", kTrailing},
        NameCase{"BlankOnly", " /x", kTrailing},
        NameCase{"DeepComponent", "a/b/c./d", kTrailing}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// These guard against a check that refuses too much: "COM10" has a second digit, "LPT" has none,
// and "readme.con" has the device word only after the dot. Leading and doubled separators are
// accepted as well.
INSTANTIATE_TEST_SUITE_P(
    Benign, MemberNameCheck,
    ::testing::Values(
        NameCase{"DotDotPrefixedName", "..foo", kAccepted},
        NameCase{"DotsInside", "a..b", kAccepted},
        NameCase{"BlankInside", "a b/c d.txt", kAccepted},
        NameCase{"Hidden", ".hidden", kAccepted},
        NameCase{"DotSlash", "./x", kAccepted},
        NameCase{"DotSlashTop", "./", kAccepted},
        NameCase{"DirectoryForm", "dir/", kAccepted},
        NameCase{"DotInside", "x/./y", kAccepted},
        NameCase{"DoubledSeparator", "a//b", kAccepted},
        NameCase{"LeadingSlash", "/etc/x", kAccepted},
        NameCase{"LeadingBackslashes", "\\\\srv\\x", kAccepted},
        NameCase{"Chinese", "\xE5\xAE\x89\xE8\xA3\x85/\xE7\xA8\x8B\xE5\xBA\x8F.exe", kAccepted},
        NameCase{"DeviceNameAsPrefixOfWord", "console.txt", kAccepted},
        NameCase{"DeviceNameInsideWord", "mycon", kAccepted},
        NameCase{"PortTwoDigits", "COM10", kAccepted},
        NameCase{"PortWithoutDigit", "LPT", kAccepted},
        NameCase{"PortSuperscriptFour", "COM\xE2\x81\xB4", kAccepted},
        NameCase{"DeviceAsExtension", "readme.con", kAccepted},
        NameCase{"AstralCharacter", "\xF0\x9F\x98\x80.txt", kAccepted}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quillmar
