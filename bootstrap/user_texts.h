// Every text the user sees, in one place: the caption and texts of the error boxes, and the
// splash's title and status line. Simplified Chinese, in UTF-16 as the platform takes them.
#pragma once

namespace quillmar {

// The caption of every box the bootstrap shows.
inline constexpr char16_t kBoxCaption[] = u"QUILLMAR 部署协议";

// The unpack-failure box, one text for every cause (the boot log tells the causes apart):
// releasing the runtime environment failed; check the free disk space and try again.
inline constexpr char16_t kUnpackFailureText[] = u"运行环境释放失败，请检查磁盘空间后重试。";

// The launch-failure box: the installer could not be started, with the system's error code in
// decimal in place of "%lu" (FormatLaunchFailureText, installer_launch.h).
inline constexpr char16_t kLaunchFailureText[] = u"无法启动安装器（错误码 %lu）";

// The splash's title (two blanks each side of the slashes, 18 UTF-16 units) and status line
// (a full-width comma, three full stops at the end, 15 units), each drawn in full.
inline constexpr char16_t kSplashTitle[] = u"QUILLMAR  //  部署协议";
inline constexpr char16_t kSplashStatus[] = u"正在释放运行环境，请稍候...";

}  // namespace quillmar
