// Choosing a set from the texts resource as the packer writes it, damaged resources, and the
// launch-failure pattern.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/texts_resource.h"
#include "texts/user_texts.h"
#include "tools/pe/texts_file.h"

namespace quillmar {
namespace {

// Gives a set with just a caption. The other texts stay empty, which must end up as left out of
// the resource for the built-in texts to show through.
TextSet Set(std::uint16_t language, const char16_t* caption) {
  TextSet set;
  set.language = language;
  set.texts[kCaptionText] = caption;
  return set;
}

// Three sets: Chinese (Taiwan), English (UK) and English (US) with a title, German.
std::vector<std::uint8_t> ThreeLanguages() {
  // The order matters to the tests: the Taiwan set comes first and so is the fallback, and the UK
  // set precedes the US one, so an exact match for 0x0409 has to displace an earlier match by
  // primary language.
  TextSet us = Set(0x0409, u"US");
  us.texts[kSplashTitleText] = u"Title US";
  return BuildTextsResource({Set(0x0404, u"TW"), Set(0x0809, u"UK"), us, Set(0x0007, u"DE")});
}

struct ChoiceCase {
  const char* name;
  // The language asked for, which need not be that of the set expected.
  std::uint16_t language;
  // Each set has a different caption, so the caption tells which set was taken.
  const char16_t* caption;
};

class TextSetChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(TextSetChoice, ExactThenPrimaryLanguageThenTheFirstSet) {
  const std::vector<std::uint8_t> resource = ThreeLanguages();
  UserTexts texts = DefaultUserTexts();
  // From here `texts` points into `resource`, so the vector must stay alive and unresized to the
  // end of the test.
  ASSERT_TRUE(ChooseTextSet(resource.data(), static_cast<std::uint32_t>(resource.size()), GetParam().language, &texts));
  EXPECT_EQ(std::u16string(texts.text[kCaptionText]), GetParam().caption);
  // Whatever the set leaves out stays built in.
  EXPECT_EQ(texts.text[kUnpackFailureText], DefaultUserTexts().text[kUnpackFailureText]);
  // These compare pointers, not characters: the built-in constant itself must still be in the
  // slot, and an equal copy would fail.
  EXPECT_EQ(texts.text[kFontFaceText], DefaultUserTexts().text[kFontFaceText]);
}

// The primary language is the low ten bits. 0x0C09 gives 0x009, as do 0x0809 and 0x0409, and the
// UK set is the first of those; 0x0807 gives 0x007, the German set; 0x0804 gives 0x004, as 0x0404
// does. 0x0411 gives 0x011, which no set has, so the choice stays at the first set.
INSTANTIATE_TEST_SUITE_P(
    Table, TextSetChoice,
    testing::Values(ChoiceCase{"ExactEvenWhenAnotherOfItsPrimaryComesFirst", 0x0409, u"US"},
                    ChoiceCase{"ExactFirstSet", 0x0404, u"TW"},
                    ChoiceCase{"PrimaryTakesTheFirstOfThatLanguage", 0x0C09, u"UK"},
                    ChoiceCase{"NeutralSetServesEveryRegion", 0x0807, u"DE"},
                    ChoiceCase{"ChineseOfAnotherRegionByPrimary", 0x0804, u"TW"},
                    ChoiceCase{"UnknownLanguageTakesTheFirstSet", 0x0411, u"TW"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(TextSetChoice, PointsIntoTheResourceItself) {
  const std::vector<std::uint8_t> resource = ThreeLanguages();
  UserTexts texts = DefaultUserTexts();
  ASSERT_TRUE(ChooseTextSet(resource.data(), static_cast<std::uint32_t>(resource.size()), 0x0409, &texts));
  const auto* title = reinterpret_cast<const std::uint8_t*>(texts.text[kSplashTitleText]);
  // The address has to lie within the vector's bytes, which a copied string could not satisfy.
  EXPECT_GE(title, resource.data());
  EXPECT_LT(title, resource.data() + resource.size());
  EXPECT_EQ(std::u16string(texts.text[kSplashTitleText]), u"Title US");
}

struct DamageCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must capture nothing.
  void (*damage)(std::vector<std::uint8_t>*);
};

// Writes the lowest byte first, the order in which the resource is read, whatever the host's byte
// order. The vector must already hold at + 4 bytes.
void PutU32(std::vector<std::uint8_t>* bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Offset of the caption slot of the last set (the one no language test above reads first).
std::size_t LastCaptionSlot(const std::vector<std::uint8_t>&) {
  // With six texts a record takes 4 + 4 * 6 = 28 bytes, so this is 8 + 3 * 28 + 4 = 96. The 3
  // skips the records before the German one and must follow the number of sets in ThreeLanguages.
  return kTextsHeaderSize + 3 * (kTextsSetRecordPrefix + 4 * kUserTextCount) + kTextsSetRecordPrefix;
}

class DamagedTexts : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedTexts, AreRefusedAndChangeNothing) {
  std::vector<std::uint8_t> resource = ThreeLanguages();
  GetParam().damage(&resource);
  UserTexts texts = DefaultUserTexts();
  // 0x0409 chooses a sound set: every set is checked all the same.
  EXPECT_FALSE(ChooseTextSet(resource.data(), static_cast<std::uint32_t>(resource.size()), 0x0409, &texts));
  // Pointers are compared again, so even one slot written before the refusal would show.
  for (std::size_t key = 0; key < kUserTextCount; ++key) EXPECT_EQ(texts.text[key], DefaultUserTexts().text[key]);
}

// Setting byte 4 to 0xFF claims 255 sets, whose records would end at 8 + 255 * 28 = 7148, beyond
// the data. The real records end at 120, so offset 8 falls among them, while 0x7FFFFFF0 is even
// and above 120 and fails on the size alone. Cutting two bytes takes away the last string's
// terminator.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedTexts,
    testing::Values(
        DamageCase{"Empty", [](std::vector<std::uint8_t>* r) { r->clear(); }},
        DamageCase{"ShorterThanTheHeader", [](std::vector<std::uint8_t>* r) { r->resize(7); }},
        DamageCase{"WrongMagic", [](std::vector<std::uint8_t>* r) { (*r)[3] = 'Y'; }},
        DamageCase{"NoSet", [](std::vector<std::uint8_t>* r) { (*r)[4] = 0; }},
        DamageCase{"RecordsBeyondTheEnd", [](std::vector<std::uint8_t>* r) { (*r)[4] = 0xFF; }},
        DamageCase{"SlotBeyondTheEnd", [](std::vector<std::uint8_t>* r) { PutU32(r, LastCaptionSlot(*r), 0x7FFFFFF0); }},
        DamageCase{"SlotIntoTheRecords", [](std::vector<std::uint8_t>* r) { PutU32(r, LastCaptionSlot(*r), 8); }},
        DamageCase{"OddSlot", [](std::vector<std::uint8_t>* r) {
          // Three bytes before an even end is an odd offset that still lies among the strings, so
          // neither range check catches it.
          PutU32(r, LastCaptionSlot(*r), static_cast<std::uint32_t>(r->size() - 3));
        }},
        DamageCase{"UnterminatedLastString", [](std::vector<std::uint8_t>* r) { r->resize(r->size() - 2); }}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(TextSetChoice, ANullOrMisalignedResourceIsRefused) {
  std::vector<std::uint8_t> resource = ThreeLanguages();
  // The spare byte lets the same sound content start one byte later, at an odd address, so
  // alignment is the one thing wrong with it.
  std::vector<std::uint8_t> shifted(resource.size() + 1);
  std::copy(resource.begin(), resource.end(), shifted.begin() + 1);
  UserTexts texts = DefaultUserTexts();
  EXPECT_FALSE(ChooseTextSet(nullptr, 0, 0x0409, &texts));
  EXPECT_FALSE(ChooseTextSet(shifted.data() + 1, static_cast<std::uint32_t>(resource.size()), 0x0409, &texts));
}

struct FormatCase {
  const char* name;
  const char16_t* pattern;
  std::uint32_t error;
  const char16_t* text;
};

class LaunchFailureFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(LaunchFailureFormat, PutsTheCodeInPlaceOfEachPlaceholder) {
  char16_t buffer[kLaunchFailureTextCapacity];
  const std::size_t length = FormatLaunchFailure(GetParam().pattern, GetParam().error, buffer, kLaunchFailureTextCapacity);
  EXPECT_EQ(std::u16string(buffer), GetParam().text);
  // The returned length leaves out the terminator.
  EXPECT_EQ(length, std::u16string(GetParam().text).size());
}

// A 32-bit code needs at most ten digits, and 0 must still give one. In "a {code b {cod" the first
// match breaks at the blank and the second at the pattern's end, so both are copied as they stand.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchFailureFormat,
    testing::Values(FormatCase{"BuiltInPattern", kDefaultLaunchFailure, 2, u"无法启动安装器（错误码 2）"},
                    FormatCase{"LargestCode", kDefaultLaunchFailure, 4294967295u, u"无法启动安装器（错误码 4294967295）"},
                    FormatCase{"Zero", u"{code}", 0, u"0"},
                    FormatCase{"Twice", u"{code}/{code}", 193, u"193/193"},
                    FormatCase{"UnclosedPlaceholderStaysText", u"a {code b {cod", 5, u"a {code b {cod"},
                    FormatCase{"NoPlaceholder", u"plain", 5, u"plain"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(LaunchFailureFormat, IsCutAtTheBufferAndAlwaysTerminated) {
  char16_t buffer[6];
  // Six units leave five for text: a, b and the first three digits. The code is cut in the middle,
  // and the result is the length written, not the length needed.
  EXPECT_EQ(FormatLaunchFailure(u"ab{code}cd", 1234567, buffer, 6), 5u);
  EXPECT_EQ(std::u16string(buffer), u"ab123");
  char16_t one[1];
  // A capacity of 1 has room for the terminator alone.
  EXPECT_EQ(FormatLaunchFailure(u"abc", 1, one, 1), 0u);
  EXPECT_EQ(one[0], u'\0');
}

TEST(UserTexts, TheRunsSetReplacesTheBuiltInOne) {
  LaunchFailureBuffer buffer;
  EXPECT_EQ(std::u16string(LaunchFailureText(5, &buffer)), u"无法启动安装器（错误码 5）");
  UserTexts texts = DefaultUserTexts();
  // The set holds pointers, not characters; literals live as long as the process, as the set
  // requires.
  texts.text[kCaptionText] = u"Mine";
  texts.text[kLaunchFailureText] = u"E{code}";
  UseUserTexts(texts);
  EXPECT_EQ(std::u16string(BoxCaption()), u"Mine");
  EXPECT_EQ(std::u16string(LaunchFailureText(740, &buffer)), u"E740");
  EXPECT_EQ(std::u16string(UnpackFailureText()), kDefaultUnpackFailure);
  // The run's set is a global, so without this a later test in the same process would see "Mine"
  // instead of the built-in caption.
  UseUserTexts(DefaultUserTexts());
  EXPECT_EQ(std::u16string(BoxCaption()), kDefaultCaption);
}

}  // namespace
}  // namespace quillmar
