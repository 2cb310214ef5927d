// The splash window in this process, on the real Win32 calls: its class, styles and place, close
// requests that change nothing and the refresh timer; and the picture the painter draws into a
// bitmap with the window's icon and fonts, without a window, in the built-in colours and in a
// theme's.
// The icon group comes from the bootstrap's own resource script, linked into this program.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "splash/splash_layout.h"
#include "splash/splash_paint_win.h"
#include "splash/splash_theme.h"
#include "splash/splash_window.h"
#include "texts/user_texts.h"

namespace quillmar {
namespace {

constexpr wchar_t kClassName[] = L"QuillmarBootstrapSplash";

// Dispatches what arrives for `milliseconds`; with `onlyTimers` nothing but WM_TIMER, so no
// WM_PAINT can empty the update region behind the test's back.
void Pump(DWORD milliseconds, bool onlyTimers = false) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    MSG message;
    UINT first = onlyTimers ? WM_TIMER : 0;
    UINT last = onlyTimers ? WM_TIMER : 0;
    while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  }
}

bool HasPendingPaint(HWND window) {
  RECT pending;
  return GetUpdateRect(window, &pending, FALSE) != 0;
}

// One splash for the whole suite: under Wine on a display without a window manager, taking a
// window down waits two seconds for the X server, so the tests share it.
// The window paints `progress`, which the tests change.
class SplashWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { shared = static_cast<HWND>(CreateSplashWindow(ModuleHandle(GetModuleHandleW(nullptr)), &progress).value); }
  static void TearDownTestSuite() {
    if (shared != nullptr) DestroyWindow(shared);
    shared = nullptr;
  }
  void SetUp() override {
    window = shared;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(IsWindow(window));
  }

  static HWND shared;
  static std::atomic<std::int32_t> progress;
  HWND window = nullptr;
};

HWND SplashWindow::shared = nullptr;
std::atomic<std::int32_t> SplashWindow::progress{0};

TEST_F(SplashWindow, RegistersTheClassAsDescribed) {
  WNDCLASSEXW info = {};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), kClassName, &info));
  EXPECT_EQ(info.style, 0u);
  EXPECT_EQ(info.cbClsExtra, 0);
  EXPECT_EQ(info.cbWndExtra, 0);
  EXPECT_EQ(info.hbrBackground, nullptr);
  EXPECT_EQ(info.lpszMenuName, nullptr);
  EXPECT_EQ(info.hCursor, LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
  ASSERT_NE(info.hIcon, nullptr);
  ICONINFO icon = {};
  ASSERT_TRUE(GetIconInfo(info.hIcon, &icon));
  BITMAP colour = {};
  GetObjectW(icon.hbmColor, sizeof(colour), &colour);
  EXPECT_EQ(colour.bmWidth, 32);
  EXPECT_EQ(colour.bmHeight, 32);
  EXPECT_EQ(colour.bmBitsPixel, 32);
  DeleteObject(icon.hbmColor);
  DeleteObject(icon.hbmMask);
}

TEST_F(SplashWindow, IsABorderlessTopmostToolWindowCentredOnTheScreen) {
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  EXPECT_STREQ(className, kClassName);
  EXPECT_EQ(GetWindowTextLengthW(window), 0);
  // The system adds WS_CLIPSIBLINGS to every top-level window; nothing else may be there.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & ~static_cast<DWORD>(WS_CLIPSIBLINGS),
            static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)),
            static_cast<DWORD>(WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
  EXPECT_EQ(GetParent(window), nullptr);
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 440) / 2);
  EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - 170) / 2);
  EXPECT_EQ(rect.right - rect.left, 440);
  EXPECT_EQ(rect.bottom - rect.top, 170);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 440);
  EXPECT_EQ(client.bottom, 170);
  // UpdateWindow has handled the first WM_PAINT before CreateSplashWindow returned.
  EXPECT_FALSE(HasPendingPaint(window));
}

TEST_F(SplashWindow, IgnoresCloseRequests) {
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));
  SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(window));
  // Alt+F4 as the keyboard delivers it: WM_SYSKEYDOWN with the Alt context bit.
  PostMessageW(window, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
  PostMessageW(window, WM_CLOSE, 0, 0);
  Pump(100);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsWindowVisible(window));
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 440) / 2);
}

// Other messages keep their default handling: the client area answers hit tests as client.
TEST_F(SplashWindow, LeavesOtherMessagesToTheDefaultProcedure) {
  RECT rect;
  GetWindowRect(window, &rect);
  LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(rect.left + 200, rect.top + 80));
  EXPECT_EQ(hit, HTCLIENT);
}

TEST_F(SplashWindow, RepaintsOnItsTimerOnlyWhenTheShownValueIsStale) {
  progress.store(0);
  Pump(100);
  Pump(200, true);
  EXPECT_FALSE(HasPendingPaint(window)) << "0 is what the first paint showed";
  progress.store(-5);
  Pump(200, true);
  EXPECT_FALSE(HasPendingPaint(window)) << "-5 paints like 0";
  progress.store(37);
  Pump(200, true);
  EXPECT_TRUE(HasPendingPaint(window)) << "the timer did not ask for a repaint after a change";
  Pump(100);
  EXPECT_FALSE(HasPendingPaint(window));
  Pump(200, true);
  EXPECT_FALSE(HasPendingPaint(window)) << "37 was painted; nothing is stale";
}

TEST_F(SplashWindow, CanBeMadeAgainAfterItWasDestroyed) {
  DestroyWindow(window);
  EXPECT_FALSE(IsWindow(window));
  shared = static_cast<HWND>(CreateSplashWindow(ModuleHandle(GetModuleHandleW(nullptr)), &progress).value);
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(IsWindowVisible(shared));
  EXPECT_FALSE(HasPendingPaint(shared));
}

// A 440 x 170 top-down 32-bit bitmap that the painter draws into, with the icon and fonts the
// window would load; no window is needed.
class SplashPicture : public testing::Test {
 protected:
  void SetUp() override {
    resources = LoadSplashResources(GetModuleHandleW(nullptr));
    ASSERT_NE(resources.icon, nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kSplashWidth;
    info.bmiHeader.biHeight = -kSplashHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    previous = SelectObject(dc, bitmap);
  }
  void TearDown() override {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseSplashResources(&resources);
  }

  void Paint(std::int32_t progress, const SplashColours& colours = kDefaultSplashColours) {
    PaintSplash(dc, ComputeSplashLayout(kSplashWidth, kSplashHeight, progress), resources, colours);
  }
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < kSplashHeight; ++y) {
      for (int x = 0; x < kSplashWidth; ++x) pixels.push_back(At(x, y));
    }
    return pixels;
  }
  COLORREF At(int x, int y) { return GetPixel(dc, x, y); }

  // Pixels of the area close to `colour` (each channel within 60): the strokes of a text,
  // antialiased or not.
  int CountNear(RECT area, COLORREF colour) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        COLORREF p = At(x, y);
        if (std::abs(GetRValue(p) - GetRValue(colour)) <= 60 && std::abs(GetGValue(p) - GetGValue(colour)) <= 60 &&
            std::abs(GetBValue(p) - GetBValue(colour)) <= 60) {
          ++count;
        }
      }
    }
    return count;
  }

  int CountExact(RECT area, COLORREF colour) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += At(x, y) == colour ? 1 : 0;
    }
    return count;
  }

  SplashResources resources = {};
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
};

TEST_F(SplashPicture, DrawsBackgroundFrameIconAndTexts) {
  Paint(50);
  EXPECT_EQ(At(10, 10), kSplashBackgroundColour);
  EXPECT_EQ(At(200, 150), kSplashBackgroundColour);
  EXPECT_EQ(At(300, 90), kSplashBackgroundColour);
  // The 2-pixel frame pen along all four sides.
  EXPECT_EQ(At(1, 85), kSplashFrameColour);
  EXPECT_EQ(At(438, 85), kSplashFrameColour);
  EXPECT_EQ(At(220, 1), kSplashFrameColour);
  EXPECT_EQ(At(220, 168), kSplashFrameColour);
  EXPECT_EQ(At(4, 85), kSplashBackgroundColour);
  // The icon: most of its square is its own picture, not the background.
  EXPECT_GT(54 * 54 - CountExact({22, 30, 76, 84}, kSplashBackgroundColour), 54 * 54 / 2);
  EXPECT_GT(CountNear({22, 30, 76, 84}, kSplashFrameColour), 100);
  EXPECT_GT(CountNear({22, 30, 76, 84}, kSplashFillColour), 50);
  EXPECT_EQ(At(21, 57), kSplashBackgroundColour);
  EXPECT_EQ(At(77, 57), kSplashBackgroundColour);
  // Title, status line and label, each in its colour at its place and nowhere else.
  EXPECT_GT(CountNear({92, 30, 400, 58}, kSplashFrameColour), 100);
  EXPECT_GT(CountNear({92, 62, 400, 90}, kSplashStatusColour), 100);
  EXPECT_EQ(CountNear({92, 62, 400, 90}, kSplashFrameColour), 0);
  EXPECT_GT(CountNear({378, 122, 436, 150}, kSplashLabelColour), 20);
  EXPECT_EQ(CountNear({22, 122, 370, 150}, kSplashLabelColour), 0);
}

// An icon that could not be loaded is not drawn: its square keeps the background, and the rest
// of the picture is unchanged.
TEST_F(SplashPicture, LeavesTheIconSquareEmptyWithoutAnIcon) {
  Paint(50);
  int titleWithIcon = CountNear({92, 30, 400, 58}, kSplashFrameColour);
  DestroyIcon(resources.icon);
  resources.icon = nullptr;
  Paint(50);
  EXPECT_EQ(CountExact({22, 30, 76, 84}, kSplashBackgroundColour), 54 * 54);
  EXPECT_EQ(CountNear({92, 30, 400, 58}, kSplashFrameColour), titleWithIcon);
  EXPECT_EQ(At(22, 108), kSplashFillColour);
}

struct BarCase {
  const char* name;
  std::int32_t progress;
  int fillRight;  // first column that is not filled
};

class SplashBar : public SplashPicture, public testing::WithParamInterface<BarCase> {};

TEST_P(SplashBar, FillsUpToItsRightEdgeAndTracksTheRest) {
  const BarCase& c = GetParam();
  Paint(c.progress);
  for (int y : {100, 108, 115}) {
    if (c.fillRight > 22) {
      EXPECT_EQ(At(22, y), kSplashFillColour);
      EXPECT_EQ(At(c.fillRight - 1, y), kSplashFillColour);
    }
    if (c.fillRight < 418) {
      EXPECT_EQ(At(c.fillRight, y), kSplashTrackColour);
      EXPECT_EQ(At(417, y), kSplashTrackColour);
    }
  }
  EXPECT_EQ(At(21, 108), kSplashBackgroundColour);
  EXPECT_EQ(At(418, 108), kSplashBackgroundColour);
  EXPECT_EQ(At(200, 99), kSplashBackgroundColour);
  EXPECT_EQ(At(200, 116), kSplashBackgroundColour);
}

INSTANTIATE_TEST_SUITE_P(Table, SplashBar,
                         testing::Values(BarCase{"BelowZero", -5, 22}, BarCase{"Zero", 0, 22}, BarCase{"One", 1, 25},
                                         BarCase{"Five", 5, 41}, BarCase{"Half", 50, 220},
                                         BarCase{"NinetyNine", 99, 414}, BarCase{"Hundred", 100, 418},
                                         BarCase{"AboveHundred", 250, 418}),
                         [](const testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

// A theme that gives one colour changes the pixels of that element, all of them, and no other:
// each case paints the built-in picture and the themed one at 50 % and compares them.
struct ThemeCase {
  const char* name;
  SplashColourKey key;
  RECT within;  // every pixel that changes lies in here ...
  RECT hole;    // ... and outside this (empty: no hole)
};

class SplashThemePicture : public SplashPicture, public testing::WithParamInterface<ThemeCase> {};

// A green of its own: no built-in colour is near it.
constexpr COLORREF kThemeColour = 0x00FF00;

TEST_P(SplashThemePicture, ChangesItsElementAndNothingElse) {
  const ThemeCase& c = GetParam();
  Paint(50);
  const std::vector<COLORREF> before = Pixels();
  // Where each solid element shows, and each text's strokes, in the built-in picture.
  struct Sample {
    SplashColourKey key;
    std::vector<POINT> points;
  };
  const Sample solids[] = {{kSplashBackground, {{10, 10}, {200, 150}, {300, 90}, {4, 85}, {21, 108}, {418, 108}}},
                           {kSplashFrame, {{1, 85}, {438, 85}, {220, 1}, {220, 168}}},
                           {kSplashBarTrack, {{220, 108}, {417, 100}, {417, 115}}},
                           {kSplashBar, {{22, 108}, {219, 100}, {219, 115}}}};
  const std::pair<SplashColourKey, RECT> texts[] = {
      {kSplashTitle, {92, 30, 400, 58}}, {kSplashStatus, {92, 62, 400, 90}}, {kSplashPercent, {378, 122, 436, 150}}};
  int strokesBefore[kSplashColourCount] = {};
  for (const auto& [key, area] : texts) strokesBefore[key] = CountNear(area, kDefaultSplashColours.colour[key]);

  SplashColours colours = kDefaultSplashColours;
  colours.colour[c.key] = kThemeColour;
  Paint(50, colours);

  for (const Sample& sample : solids) {
    const COLORREF expected = sample.key == c.key ? kThemeColour : kDefaultSplashColours.colour[sample.key];
    for (const POINT& p : sample.points) EXPECT_EQ(At(p.x, p.y), expected) << sample.key << " at " << p.x << "," << p.y;
  }
  for (const auto& [key, area] : texts) {
    if (key == c.key) {
      EXPECT_GT(CountNear(area, kThemeColour), 20) << key;
      EXPECT_EQ(CountNear(area, kDefaultSplashColours.colour[key]), 0) << key;
    } else if (c.key != kSplashBackground) {
      // (The strokes' soft edges are blended over the background: another background moves them.)
      EXPECT_EQ(CountNear(area, kDefaultSplashColours.colour[key]), strokesBefore[key]) << key;
    }
  }
  int changed = 0;
  int outside = 0;
  for (int y = 0; y < kSplashHeight; ++y) {
    for (int x = 0; x < kSplashWidth; ++x) {
      if (At(x, y) == before[static_cast<std::size_t>(y) * kSplashWidth + x]) continue;
      ++changed;
      POINT p = {x, y};
      outside += PtInRect(&c.within, p) && !PtInRect(&c.hole, p) ? 0 : 1;
    }
  }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(outside, 0) << "pixels changed outside the element";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplashThemePicture,
    testing::Values(
        // Text strokes and the icon's soft edges are blended over the background, so they may change too.
        ThemeCase{"Background", kSplashBackground, {0, 0, 440, 170}, {22, 100, 418, 116}},
        ThemeCase{"Frame", kSplashFrame, {0, 0, 440, 170}, {3, 3, 437, 167}},
        ThemeCase{"Title", kSplashTitle, {92, 30, 418, 62}, {}},
        ThemeCase{"Status", kSplashStatus, {92, 62, 418, 100}, {}},
        ThemeCase{"BarTrack", kSplashBarTrack, {220, 100, 418, 116}, {}},
        ThemeCase{"Bar", kSplashBar, {22, 100, 220, 116}, {}},
        ThemeCase{"Percent", kSplashPercent, {378, 122, 437, 167}, {}}),
    [](const testing::TestParamInfo<ThemeCase>& info) { return std::string(info.param.name); });

// A longer label is wider: "100%" has more label-coloured pixels than "0%" at the same place.
TEST_F(SplashPicture, LabelShowsTheClampedValue) {
  Paint(250);
  int hundred = CountNear({378, 122, 440, 150}, kSplashLabelColour);
  Paint(-5);
  int zero = CountNear({378, 122, 440, 150}, kSplashLabelColour);
  Paint(100);
  EXPECT_EQ(CountNear({378, 122, 440, 150}, kSplashLabelColour), hundred);
  Paint(0);
  EXPECT_EQ(CountNear({378, 122, 440, 150}, kSplashLabelColour), zero);
  EXPECT_GT(hundred, zero);
}

// With the built-in texts, title and status line look exactly as one TextOutW each at their
// places draws them: the boxes cut nothing that fits.
TEST_F(SplashPicture, BuiltInTextsAreDrawnAsWholeLinesAtTheirPlaces) {
  Paint(50);
  std::vector<COLORREF> painted;
  for (int y = 30; y < 100; ++y) {
    for (int x = 92; x < 418; ++x) painted.push_back(At(x, y));
  }
  RECT area = {92, 30, 418, 100};
  HBRUSH background = CreateSolidBrush(kSplashBackgroundColour);
  FillRect(dc, &area, background);
  DeleteObject(background);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ font = SelectObject(dc, resources.titleFont);
  SetTextColor(dc, kSplashFrameColour);
  TextOutW(dc, 92, 30, reinterpret_cast<const wchar_t*>(kDefaultSplashTitle), 18);
  SelectObject(dc, resources.bodyFont);
  SetTextColor(dc, kSplashStatusColour);
  TextOutW(dc, 92, 62, reinterpret_cast<const wchar_t*>(kDefaultSplashStatus), 15);
  SelectObject(dc, font);
  std::size_t at = 0;
  int differing = 0;
  for (int y = 30; y < 100; ++y) {
    for (int x = 92; x < 418; ++x) differing += At(x, y) != painted[at++] ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
}

// A publisher's text too long for its line ends with an ellipsis inside its box: nothing of it
// right of the bar's end, nothing below the box.
TEST_F(SplashPicture, TextsTooLongForTheWindowEndInsideTheirBoxes) {
  UserTexts texts = DefaultUserTexts();
  texts.text[kSplashTitleText] = u"A very long product title that cannot possibly fit into the splash window";
  texts.text[kSplashStatusText] = u"Unpacking the runtime of a product whose status line goes on and on and on and on";
  UseUserTexts(texts);
  Paint(0);
  UseUserTexts(DefaultUserTexts());
  EXPECT_GT(CountNear({360, 30, 418, 62}, kSplashFrameColour), 10);    // the title reaches the box's end
  EXPECT_EQ(CountNear({418, 30, 437, 62}, kSplashFrameColour), 0);     // and stops there
  EXPECT_GT(CountNear({360, 62, 418, 100}, kSplashStatusColour), 10);
  EXPECT_EQ(CountNear({418, 62, 437, 100}, kSplashStatusColour), 0);
  EXPECT_EQ(CountNear({22, 100, 418, 122}, kSplashStatusColour), 0);
}

}  // namespace
}  // namespace quillmar
