// Where everything of the splash goes: a pure function of the client size and the progress
// value, shared by the Windows painter and the host tests. The title and the status line get a
// box each, from their place to the right margin: a text longer than its box is cut there with
// an ellipsis, so no text is ever drawn outside the window.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// The window as created: no frame, so this is also the client size.
constexpr std::int32_t kSplashWidth = 440;
constexpr std::int32_t kSplashHeight = 170;

// Pen width of the frame and the size at which the icon is drawn.
constexpr std::int32_t kSplashFrameWidth = 2;
constexpr std::int32_t kSplashIconDrawSize = 54;

// Left, top, right, bottom in client pixels; right and bottom are exclusive for fills.
struct SplashRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// A text or icon position: its top-left corner in client pixels.
struct SplashPoint {
  std::int32_t x;
  std::int32_t y;
};

struct SplashLayout {
  SplashRect client;         // the whole client area, filled with the background colour
  SplashRect frame;          // outline drawn with the frame pen, hollow
  SplashPoint icon;          // where the icon is drawn, kSplashIconDrawSize square
  SplashRect title;          // the title in the title font, from its top-left corner; cut at the right
  SplashRect status;         // the status line in the body font, likewise
  SplashRect track;          // the whole bar in the track colour
  SplashRect fill;           // the done part of the bar; empty (right == left) at 0 %
  SplashPoint label;         // the percentage label in the body font
  std::int32_t percent;      // the progress value clamped to 0..100
  WideString labelText;      // percent formatted as "%d%%"
};

// The progress value clamped to 0..100.
std::int32_t ClampProgress(std::int32_t progress);

// Everything the painter draws for a client area of `width` x `height` at `progress` (clamped
// here, so any value is accepted).
SplashLayout ComputeSplashLayout(std::int32_t width, std::int32_t height, std::int32_t progress);

// Top-left corner of the window centred on a screen of the given size; signed division that
// truncates toward zero, so the edge is negative on a screen smaller than the window.
SplashPoint SplashWindowOrigin(std::int32_t screenWidth, std::int32_t screenHeight);

// Whether the refresh timer must repaint: the clamped `progress` differs from `paintedPercent`,
// the percentage of the last paint. Values beyond 0..100 that clamp to what is shown do not
// repaint.
bool SplashNeedsRepaint(std::int32_t paintedPercent, std::int32_t progress);

}  // namespace quillmar
