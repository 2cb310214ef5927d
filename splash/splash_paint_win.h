// The splash painter on Windows: draws a computed layout into a device context with the icon,
// fonts and colours it is given. Windows-only; the window procedure calls it for WM_PAINT with
// the window's own resources, and the tests call it on a memory bitmap with resources of theirs.
#pragma once

#include <windows.h>

#include "splash/splash_layout.h"
#include "splash/splash_theme.h"

namespace quillmar {

// What the painter draws with besides brushes and pens; each is null when it could not be made.
struct SplashResources {
  HICON icon;       // icon resource 1 at 48 x 48, drawn at kSplashIconDrawSize
  HFONT titleFont;  // height 20, bold, for the title
  HFONT bodyFont;   // height 14, normal, for the status line and the label
};

// Loads icon resource 1 of `module` and creates the two fonts. Whatever fails stays null.
SplashResources LoadSplashResources(HINSTANCE module);

// Releases what LoadSplashResources made and sets every member to null.
void ReleaseSplashResources(SplashResources* resources);

// Background, frame, icon, title, status line, track, fill and label, in that order, each in
// its colour of `colours`. Every brush and pen is created and deleted here; the font the
// context had is selected back before returning. A null icon is not drawn; a null font leaves
// the context's font for its texts.
void PaintSplash(HDC dc, const SplashLayout& layout, const SplashResources& resources, const SplashColours& colours);

}  // namespace quillmar
