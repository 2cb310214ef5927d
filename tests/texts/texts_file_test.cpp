// The publisher's texts files and language names as the packer reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pe/texts_file.h"

namespace quillmar {
namespace {

// Each char converts to its unsigned byte value, so \xff arrives as 255 even where char is signed.
std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

TEST(TextsFile, ReadsEveryKeyTrimmedAndLeavesTheRestOut) {
  TextSet set;
  std::string error;
  // The input mixes a byte order mark, a comment, CRLF and LF line ends, an empty line, blanks and
  // a tab around a key, and a last line without a line end.
  ASSERT_TRUE(ParseTextsFile(Bytes("\xEF\xBB\xBF# Example's texts\r\n"
                                   "caption = Example Setup\r\n"
                                   "\r\n"
                                   "  splash_title\t=  EXAMPLE  //  SETUP  \n"
                                   "launch_failure = Cannot start the installer (error {code}).\n"
                                   "font=Segoe UI\n"
                                   "splash_status = Ünpacking = wait…"),
                             &set, &error))
      << error;
  EXPECT_EQ(set.texts[kCaptionText], u"Example Setup");
  // Only the outer blanks go: the double ones inside stay, and // starts no comment.
  EXPECT_EQ(set.texts[kSplashTitleText], u"EXAMPLE  //  SETUP");
  // The key ends at the first equals sign, so the second one belongs to the text.
  EXPECT_EQ(set.texts[kSplashStatusText], u"Ünpacking = wait…");
  EXPECT_EQ(set.texts[kLaunchFailureText], u"Cannot start the installer (error {code}).");
  EXPECT_EQ(set.texts[kFontFaceText], u"Segoe UI");
  // A key that the file does not give leaves its text empty and is no error.
  EXPECT_EQ(set.texts[kUnpackFailureText], u"");
}

struct BadFileCase {
  const char* name;
  const char* content;
  const char* message;  // a part of the error
};

class BadTextsFile : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadTextsFile, IsRefusedWithItsLineAndReason) {
  TextSet set;
  std::string error;
  EXPECT_FALSE(ParseTextsFile(Bytes(GetParam().content), &set, &error));
  // Matching a part lets the rest of the wording change without touching the table.
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadTextsFile,
    testing::Values(BadFileCase{"UnknownKey", "caption = a\ntitle = b\n", "line 2: unknown key \"title\"; the keys are caption,"},
                    BadFileCase{"NoEquals", "caption a\n", "line 1: not \"key = value\""},
                    BadFileCase{"KeyTwice", "caption = a\ncaption = b\n", "line 2: caption is given a second time"},
                    BadFileCase{"EmptyValue", "\n\ncaption =  \n", "line 3: caption has no text"},
                    BadFileCase{"InvalidUtf8", "caption = a\nfont = \xff\n", "line 2: not UTF-8 (byte \\xff at offset 19)"},
                    BadFileCase{"OverlongUtf8", "caption = \xc0\xaf", "not UTF-8"},
                    BadFileCase{"Surrogate", "caption = \xed\xa0\x80", "not UTF-8"},
                    BadFileCase{"TruncatedSequence", "caption = \xe4\xb8", "not UTF-8"},
                    BadFileCase{"ControlCharacter", "caption = a\x01z\n", "line 1: caption holds a control character"},
                    BadFileCase{"LaunchFailureWithoutCode", "launch_failure = failed\n", "launch_failure has no {code}"},
                    BadFileCase{"FontFaceTooLong", "font = 0123456789012345678901234567890123\n", "font is 34 UTF-16 units long; at most 31"}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

TEST(TextsFile, ATextTooLongIsRefused) {
  TextSet set;
  std::string error;
  // The limit is inclusive: the maximum passes and one more fails. Each x is one byte and also one
  // UTF-16 unit, so the count is the same either way.
  EXPECT_TRUE(ParseTextsFile(Bytes("caption = " + std::string(kMaxUserTextLength, 'x')), &set, &error)) << error;
  EXPECT_FALSE(ParseTextsFile(Bytes("caption = " + std::string(kMaxUserTextLength + 1, 'x')), &set, &error));
  EXPECT_NE(error.find("at most 1000"), std::string::npos) << error;
}

struct LanguageCase {
  const char* text;
  // An int, so that -1 lies outside the 16-bit range of real languages.
  int language;  // -1: refused
};

TEST(Language, NamesAndHexDigits) {
  // Letter case makes no difference, and an underscore may stand for the hyphen. "de" consists of
  // hex digits yet reads as a name, while "040" and "04090" fail for not having four digits;
  // "0000" has four and is still refused.
  const LanguageCase cases[] = {{"en-US", 0x0409}, {"EN-us", 0x0409}, {"en_GB", 0x0809}, {"zh-CN", 0x0804},
                                {"zh-TW", 0x0404}, {"de", 0x0007},    {"0409", 0x0409},  {"0C0a", 0x0C0A},
                                {"xx-YY", -1},     {"", -1},          {"040", -1},       {"0000", -1},
                                {"04090", -1},     {"en-", -1}};
  for (const LanguageCase& c : cases) {
    // Names the row in a failure message, since the rows share one test body.
    SCOPED_TRACE(c.text);
    std::uint16_t language = 0;
    EXPECT_EQ(ParseLanguage(c.text, &language), c.language >= 0);
    // After a refusal the output is not looked at, so its value then is left open.
    if (c.language >= 0) {
      EXPECT_EQ(language, c.language);
    }
  }
}

}  // namespace
}  // namespace quillmar
