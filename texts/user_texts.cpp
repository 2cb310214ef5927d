#include "texts/user_texts.h"

namespace quillmar {
namespace {

constexpr UserTexts kBuiltInTexts = {{kDefaultCaption, kDefaultSplashTitle, kDefaultSplashStatus,
                                      kDefaultUnpackFailure, kDefaultLaunchFailure, kDefaultFontFace}};

// The run's set: written once on the main thread before the worker starts, read on the main
// thread only (the splash and the boxes).
UserTexts g_userTexts = kBuiltInTexts;

// The launch-failure text of the run, formatted where no heap is needed.
char16_t g_launchFailureText[kLaunchFailureTextCapacity];

}  // namespace

const char* const kUserTextKeyNames[kUserTextCount] = {"caption",        "splash_title",   "splash_status",
                                                       "unpack_failure", "launch_failure", "font"};

const UserTexts& DefaultUserTexts() { return kBuiltInTexts; }

void UseUserTexts(const UserTexts& texts) { g_userTexts = texts; }

const char16_t* BoxCaption() { return g_userTexts.text[kCaptionText]; }
const char16_t* UnpackFailureText() { return g_userTexts.text[kUnpackFailureText]; }
const char16_t* SplashTitleText() { return g_userTexts.text[kSplashTitleText]; }
const char16_t* SplashStatusText() { return g_userTexts.text[kSplashStatusText]; }
const char16_t* SplashFontFace() { return g_userTexts.text[kFontFaceText]; }

std::size_t TextLength(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

std::size_t FormatLaunchFailure(const char16_t* pattern, std::uint32_t error, char16_t* buffer, std::size_t capacity) {
  // The code as "%lu" writes it: decimal digits without leading zeros.
  char16_t digits[10];
  std::size_t digitCount = 0;
  do {
    digits[digitCount++] = static_cast<char16_t>(u'0' + error % 10);
    error /= 10;
  } while (error != 0);

  const std::size_t placeholderLength = TextLength(kErrorCodePlaceholder);
  std::size_t length = 0;
  auto put = [&](char16_t unit) {
    if (length + 1 < capacity) buffer[length++] = unit;
  };
  for (std::size_t at = 0; pattern[at] != 0;) {
    std::size_t matched = 0;
    while (matched < placeholderLength && pattern[at + matched] == kErrorCodePlaceholder[matched]) ++matched;
    if (matched == placeholderLength) {
      for (std::size_t i = digitCount; i > 0; --i) put(digits[i - 1]);
      at += placeholderLength;
    } else {
      put(pattern[at++]);
    }
  }
  buffer[length] = 0;
  return length;
}

const char16_t* LaunchFailureText(std::uint32_t error) {
  FormatLaunchFailure(g_userTexts.text[kLaunchFailureText], error, g_launchFailureText, kLaunchFailureTextCapacity);
  return g_launchFailureText;
}

}  // namespace quillmar
