// The splash painter on Windows: draws a computed layout into a device context with the
// window's process-wide icon and fonts. Windows-only; the window procedure calls it for
// WM_PAINT and the tests call it on a memory bitmap.
#pragma once

#include <windows.h>

#include "splash/splash_layout.h"

namespace quillmar {

// Background, frame, icon, title, status line, track, fill and label, in that order. Every
// brush and pen is created and deleted here; the font the context had is selected back before
// returning. An icon or font that could not be made is skipped (the context's font stays).
void PaintSplash(HDC dc, const SplashLayout& layout);

}  // namespace quillmar
