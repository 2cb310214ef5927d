// The splash's theme: the publisher's theme file as the packer reads it, the theme resource it
// writes, and that resource read back as the bootstrap reads it, damaged ones included.
#include "splash/splash_theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pe/theme_file.h"

namespace quillmar {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

bool Apply(const std::vector<std::uint8_t>& resource, SplashColours* colours) {
  return ApplySplashTheme(resource.data(), static_cast<std::uint32_t>(resource.size()), colours);
}

void ExpectBuiltIn(const SplashColours& colours) {
  for (std::size_t key = 0; key < kSplashColourCount; ++key) {
    EXPECT_EQ(colours.colour[key], kDefaultSplashColours.colour[key]) << kSplashColourKeyNames[key];
  }
}

TEST(ThemeFile, ReadsColoursTrimmedInEitherCaseAndLeavesTheRestOut) {
  SplashTheme theme;
  std::string error;
  ASSERT_TRUE(ParseThemeFile(Bytes("\xEF\xBB\xBF# Example's colours\r\n"
                                   "background = #102030\r\n"
                                   "\r\n"
                                   "  bar\t=  #ff8000  \n"
                                   "bar_track=#0A0b0C\n"
                                   "percent = #FFFFFF"),
                             &theme, &error))
      << error;
  EXPECT_TRUE(theme.given[kSplashBackground]);
  EXPECT_EQ(theme.colour[kSplashBackground], 0x302010u);  // 0x00BBGGRR
  EXPECT_EQ(theme.colour[kSplashBar], 0x0080FFu);
  EXPECT_EQ(theme.colour[kSplashBarTrack], 0x0C0B0Au);
  EXPECT_EQ(theme.colour[kSplashPercent], 0xFFFFFFu);
  for (std::size_t key : {kSplashFrame, kSplashTitle, kSplashStatus}) EXPECT_FALSE(theme.given[key]);
  EXPECT_EQ(ColourText(theme.colour[kSplashBar]), "#FF8000");
}

struct BadThemeCase {
  const char* name;
  const char* content;
  const char* message;  // a part of the error
};

class BadThemeFile : public testing::TestWithParam<BadThemeCase> {};

TEST_P(BadThemeFile, IsRefusedWithItsLineAndReason) {
  SplashTheme theme;
  theme.given[kSplashFrame] = true;
  std::string error;
  EXPECT_FALSE(ParseThemeFile(Bytes(GetParam().content), &theme, &error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  EXPECT_TRUE(theme.given[kSplashFrame]) << "a refused file changed the theme";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadThemeFile,
    testing::Values(
        BadThemeCase{"UnknownKey", "bar = #000000\nfill = #000000\n",
                     "line 2: unknown key \"fill\"; the keys are background, frame, title, status, bar_track, bar, percent"},
        BadThemeCase{"KeyTwice", "bar = #000000\n# again\nbar = #111111\n", "line 3: bar is given a second time"},
        BadThemeCase{"NoEquals", "bar #000000\n", "line 1: not \"key = value\""},
        BadThemeCase{"Empty", "\nbar =\n", "line 2: bar is not a colour #RRGGBB"},
        BadThemeCase{"NoHash", "bar = 000000\n", "line 1: bar is not a colour #RRGGBB"},
        BadThemeCase{"ShortForm", "bar = #FFF\n", "line 1: bar is not a colour #RRGGBB"},
        BadThemeCase{"WithAlpha", "bar = #FF000080\n", "is not a colour #RRGGBB"},
        BadThemeCase{"NotHex", "bar = #GG0000\n", "is not a colour #RRGGBB"},
        BadThemeCase{"ColourName", "title = red\n", "line 1: title is not a colour #RRGGBB (six hex digits, as in #1E90FF): \"red\""},
        BadThemeCase{"InvalidUtf8", "bar = #000000\nframe = #\xff\n", "line 2: not UTF-8 (byte \\xff at offset 23)"}),
    [](const testing::TestParamInfo<BadThemeCase>& info) { return std::string(info.param.name); });

TEST(ThemeResource, GivesExactlyTheColoursOfTheFile) {
  SplashTheme theme;
  std::string error;
  ASSERT_TRUE(ParseThemeFile(Bytes("frame = #010203\npercent = #A0B0C0\n"), &theme, &error)) << error;
  const std::vector<std::uint8_t> resource = BuildThemeResource(theme);
  ASSERT_EQ(resource.size(), kSplashThemeSize);
  EXPECT_EQ(std::string(resource.begin(), resource.begin() + 4), "QMTH");
  EXPECT_EQ(resource[4] | resource[5] << 8, 1);
  EXPECT_EQ(resource[6] | resource[7] << 8, 1 << kSplashFrame | 1 << kSplashPercent);
  SplashColours colours = kDefaultSplashColours;
  ASSERT_TRUE(Apply(resource, &colours));
  for (std::size_t key = 0; key < kSplashColourCount; ++key) {
    const std::uint32_t expected = key == kSplashFrame     ? 0x030201u
                                   : key == kSplashPercent ? 0xC0B0A0u
                                                           : kDefaultSplashColours.colour[key];
    EXPECT_EQ(colours.colour[key], expected) << kSplashColourKeyNames[key];
  }
  SplashTheme read;
  ASSERT_TRUE(ReadThemeResource(resource.data(), static_cast<std::uint32_t>(resource.size()), &read));
  for (std::size_t key = 0; key < kSplashColourCount; ++key) {
    EXPECT_EQ(read.given[key], theme.given[key]);
    EXPECT_EQ(read.colour[key], theme.colour[key]);
  }
}

// Black is a colour like any other: given, it replaces the built-in one.
TEST(ThemeResource, AThemeOfBlackAndNothingElse) {
  SplashTheme theme;
  theme.given[kSplashBackground] = true;
  SplashColours colours = kDefaultSplashColours;
  ASSERT_TRUE(Apply(BuildThemeResource(theme), &colours));
  EXPECT_EQ(colours.colour[kSplashBackground], 0u);
  EXPECT_EQ(colours.colour[kSplashBar], kSplashFillColour);
  SplashColours untouched = kDefaultSplashColours;
  ASSERT_TRUE(Apply(BuildThemeResource(SplashTheme()), &untouched));
  ExpectBuiltIn(untouched);
}

struct DamageCase {
  const char* name;
  void (*damage)(std::vector<std::uint8_t>*);
};

class DamagedTheme : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedTheme, IsIgnoredWhole) {
  SplashTheme theme;
  for (std::size_t key = 0; key < kSplashColourCount; key += 2) {
    theme.given[key] = true;
    theme.colour[key] = 0x123456;
  }
  std::vector<std::uint8_t> resource = BuildThemeResource(theme);
  GetParam().damage(&resource);
  SplashColours colours = kDefaultSplashColours;
  EXPECT_FALSE(Apply(resource, &colours));
  ExpectBuiltIn(colours);
  SplashTheme read;
  EXPECT_FALSE(ReadThemeResource(resource.data(), static_cast<std::uint32_t>(resource.size()), &read));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedTheme,
    testing::Values(DamageCase{"Empty", [](std::vector<std::uint8_t>* r) { r->clear(); }},
                    DamageCase{"HeaderOnly", [](std::vector<std::uint8_t>* r) { r->resize(kSplashThemeHeaderSize); }},
                    DamageCase{"LastSlotCut", [](std::vector<std::uint8_t>* r) { r->pop_back(); }},
                    DamageCase{"TrailingByte", [](std::vector<std::uint8_t>* r) { r->push_back(0); }},
                    DamageCase{"WrongMagic", [](std::vector<std::uint8_t>* r) { (*r)[3] = 'X'; }},
                    DamageCase{"OtherVersion", [](std::vector<std::uint8_t>* r) { (*r)[4] = 2; }},
                    DamageCase{"UnknownColourBit", [](std::vector<std::uint8_t>* r) { (*r)[6] |= 0x80; }},
                    DamageCase{"HighMaskByte", [](std::vector<std::uint8_t>* r) { (*r)[7] = 1; }},
                    DamageCase{"GivenSlotAboveRgb", [](std::vector<std::uint8_t>* r) { (*r)[kSplashThemeHeaderSize + 3] = 1; }},
                    DamageCase{"SlotOfAColourNotGiven",
                               [](std::vector<std::uint8_t>* r) { (*r)[kSplashThemeHeaderSize + 4 * kSplashFrame] = 1; }}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(ThemeResource, NullIsIgnored) {
  SplashColours colours = kDefaultSplashColours;
  EXPECT_FALSE(ApplySplashTheme(nullptr, kSplashThemeSize, &colours));
  ExpectBuiltIn(colours);
}

}  // namespace
}  // namespace quillmar
