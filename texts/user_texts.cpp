/*
 * Holds the run's set of text pointers and expands the launch-failure pattern. The set starts as
 * the built-in one, and UseUserTexts replaces all its pointers at once. LaunchFailureText reads
 * the pattern from that set and lets FormatLaunchFailure fill the caller's buffer.
 */
#include "texts/user_texts.h"

namespace quillmar {
namespace {

// Filled by position, so the order must follow UserTextKey; a swap would still compile.
constexpr UserTexts kBuiltInTexts = {{kDefaultCaption, kDefaultSplashTitle, kDefaultSplashStatus,
                                      kDefaultUnpackFailure, kDefaultLaunchFailure, kDefaultFontFace}};

}  // namespace

UserTexts g_userTexts = kBuiltInTexts;

const UserTexts& DefaultUserTexts() { return kBuiltInTexts; }

void UseUserTexts(const UserTexts& texts) { g_userTexts = texts; }

std::size_t FormatLaunchFailure(const char16_t* pattern, std::uint32_t error, char16_t* buffer, std::size_t capacity) {
  // The code as "%lu" writes it: decimal digits without leading zeros.
  char16_t digits[10];
  std::size_t digitCount = 0;
  // Digits come out lowest first, 193 as 3, 9, 1, and are copied in reverse below. The body runs
  // once even for 0.
  do {
    digits[digitCount++] = static_cast<char16_t>(u'0' + error % 10);
    error /= 10;
  } while (error != 0);

  const std::size_t placeholderLength = sizeof(kErrorCodePlaceholder) / sizeof(char16_t) - 1;
  std::size_t length = 0;
  for (std::size_t at = 0; pattern[at] != 0 && length + 1 < capacity;) {
    std::size_t matched = 0;
    while (matched < placeholderLength && pattern[at + matched] == kErrorCodePlaceholder[matched]) ++matched;
    if (matched == placeholderLength) {
      for (std::size_t i = digitCount; i > 0 && length + 1 < capacity; --i) buffer[length++] = digits[i - 1];
      at += placeholderLength;
    } else {
      // Advancing by one unit after a failed match still finds the placeholder in "{{code}".
      buffer[length++] = pattern[at++];
    }
  }
  buffer[length] = 0;
  return length;
}

const char16_t* LaunchFailureText(std::uint32_t error, LaunchFailureBuffer* buffer) {
  FormatLaunchFailure(g_userTexts.text[kLaunchFailureText], error, buffer->text, kLaunchFailureTextCapacity);
  return buffer->text;
}

}  // namespace quillmar
