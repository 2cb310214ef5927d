// Every text the user sees, in one place: the caption and texts of the error boxes, the
// splash's title and status line, and the face of the splash's fonts. The built-in set is
// Simplified Chinese; a publisher's set, chosen by the user's language at the start of a run,
// takes the place of any of them. Everything is UTF-16 data that the platform takes as it is:
// showing a text needs no heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmar {

// The texts a set can hold, in the order the texts resource stores them.
enum UserTextKey : std::size_t {
  kCaptionText,        // the caption of every box the bootstrap shows
  kSplashTitleText,    // the splash's title, in the title font
  kSplashStatusText,   // the splash's status line, in the body font
  kUnpackFailureText,  // the unpack-failure box, one text for every cause
  kLaunchFailureText,  // the launch-failure box: a pattern, "{code}" stands for the system's error code
  kFontFaceText,       // the face of both splash fonts
  kUserTextCount,
};

// What stands in the launch-failure pattern where the error code goes.
inline constexpr char16_t kErrorCodePlaceholder[] = u"{code}";

// The built-in set.
// The caption of every box.
inline constexpr char16_t kDefaultCaption[] = u"QUILLMAR 部署协议";
// Releasing the runtime environment failed; check the free disk space and try again.
inline constexpr char16_t kDefaultUnpackFailure[] = u"运行环境释放失败，请检查磁盘空间后重试。";
// The installer could not be started, with the system's error code in decimal at {code}.
inline constexpr char16_t kDefaultLaunchFailure[] = u"无法启动安装器（错误码 {code}）";
// Two blanks each side of the slashes, 18 UTF-16 units.
inline constexpr char16_t kDefaultSplashTitle[] = u"QUILLMAR  //  部署协议";
// A full-width comma, three full stops at the end, 15 units.
inline constexpr char16_t kDefaultSplashStatus[] = u"正在释放运行环境，请稍候...";
// A system font of Windows.
inline constexpr char16_t kDefaultFontFace[] = u"Microsoft YaHei UI";

// One set of texts: each a NUL-terminated UTF-16 string that lives as long as the process (the
// built-in constants, or the module's texts resource read in place).
struct UserTexts {
  const char16_t* text[kUserTextCount];
};

// The built-in set.
const UserTexts& DefaultUserTexts();

// The run's set: the built-in one until UseUserTexts; written once on the main thread before
// the worker starts, read on the main thread only (the splash and the boxes).
extern UserTexts g_userTexts;

// Makes `texts` the run's set. Called once on the main thread before the worker starts;
// until then, and without a call, the built-in set holds.
void UseUserTexts(const UserTexts& texts);

// The run's texts.
inline const char16_t* BoxCaption() { return g_userTexts.text[kCaptionText]; }
inline const char16_t* UnpackFailureText() { return g_userTexts.text[kUnpackFailureText]; }
inline const char16_t* SplashTitleText() { return g_userTexts.text[kSplashTitleText]; }
inline const char16_t* SplashStatusText() { return g_userTexts.text[kSplashStatusText]; }
inline const char16_t* SplashFontFace() { return g_userTexts.text[kFontFaceText]; }

// The launch-failure text with `error` in decimal in place of every "{code}" of the run's
// pattern, formatted into `buffer` (cut at its end, always NUL-terminated); returns its text.
inline constexpr std::size_t kLaunchFailureTextCapacity = 2048;
struct LaunchFailureBuffer {
  char16_t text[kLaunchFailureTextCapacity];
};
const char16_t* LaunchFailureText(std::uint32_t error, LaunchFailureBuffer* buffer);

// Formats `pattern` with `error` into `buffer` of `capacity` units (at least 1), cut at the
// capacity and NUL-terminated; returns the length written.
std::size_t FormatLaunchFailure(const char16_t* pattern, std::uint32_t error, char16_t* buffer, std::size_t capacity);

}  // namespace quillmar
