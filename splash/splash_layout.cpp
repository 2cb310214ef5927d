#include "splash/splash_layout.h"

#include "platform/decimal_text.h"

namespace quillmar {
namespace {

// "%d%%" of a percentage that ClampProgress has kept within 0..100.
WideString FormatPercent(std::int32_t percent) {
  return DecimalText(static_cast<std::uint32_t>(ClampProgress(percent))) + u"%";
}

}  // namespace

std::int32_t ClampProgress(std::int32_t progress) {
  if (progress < 0) return 0;
  if (progress > 100) return 100;
  return progress;
}

SplashLayout ComputeSplashLayout(std::int32_t width, std::int32_t height, std::int32_t progress) {
  SplashLayout layout;
  layout.percent = ClampProgress(progress);
  layout.client = {0, 0, width, height};
  layout.frame = {1, 1, width - 1, height - 1};
  layout.icon = {22, 30};
  // The text boxes end at the bar's right margin (never left of where they start), and each
  // reaches down to the element below it.
  const std::int32_t textRight = width - 22 > 92 ? width - 22 : 92;
  layout.title = {92, 30, textRight, 62};
  layout.status = {92, 62, textRight, 100};
  layout.track = {22, 100, width - 22, 116};
  // Product first, then the truncating division, so the bar ends exactly at the track's edge
  // at 100 %.
  layout.fill = {22, 100, 22 + (width - 44) * layout.percent / 100, 116};
  layout.label = {width - 62, 122};
  layout.labelText = FormatPercent(layout.percent);
  return layout;
}

SplashPoint SplashWindowOrigin(std::int32_t screenWidth, std::int32_t screenHeight) {
  return {(screenWidth - kSplashWidth) / 2, (screenHeight - kSplashHeight) / 2};
}

bool SplashNeedsRepaint(std::int32_t paintedPercent, std::int32_t progress) {
  return ClampProgress(progress) != paintedPercent;
}

}  // namespace quillmar
