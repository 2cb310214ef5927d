// The splash window on Windows: its class, the window procedure (one On... function per
// message it handles) and the painter that draws a computed layout.
#include <windows.h>

#include <iterator>

#include "splash/splash_layout.h"
#include "splash/splash_paint_win.h"
#include "splash/splash_window.h"

namespace quillmar {
namespace {

constexpr wchar_t kSplashClassName[] = L"QuillmarBootstrapSplash";
constexpr wchar_t kSplashFontFace[] = L"Microsoft YaHei UI";
constexpr WORD kIconResourceId = 1;
constexpr int kClassIconSize = 32;       // the class icon: the 32-pixel image of the group
constexpr int kSplashIconLoadSize = 48;  // the drawn picture: the 48-pixel image, shown at 54
constexpr UINT_PTR kRefreshTimerId = 1;
constexpr UINT kRefreshIntervalMs = 50;

// Made at WM_CREATE, released at WM_DESTROY; null when they could not be made.
HICON g_splashIcon = nullptr;
HFONT g_titleFont = nullptr;
HFONT g_bodyFont = nullptr;

// The percentage of the last paint, which the refresh timer compares with the current value.
std::int32_t g_paintedPercent = 0;

const wchar_t* Wide(const char16_t* text) {
  return reinterpret_cast<const wchar_t*>(text);
}

RECT ToRect(const SplashRect& rect) {
  return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

HFONT CreateSplashFont(int height, int weight) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, kSplashFontFace);
}

// One solid brush for one fill.
void FillSolid(HDC dc, const SplashRect& area, COLORREF colour) {
  RECT rect = ToRect(area);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The frame: a 2-pixel pen, hollow interior; pen and brush of the context restored after.
void DrawFrame(HDC dc, const SplashRect& frame) {
  HPEN pen = CreatePen(PS_SOLID, kSplashFrameWidth, kSplashFrameColour);
  HGDIOBJ previousPen = SelectObject(dc, pen);
  HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
  SelectObject(dc, previousPen);
  SelectObject(dc, previousBrush);
  DeleteObject(pen);
}

// Selects the splash fonts in turn and puts back the context's own font when it goes out of
// scope. A font that is null is not selected, so the texts keep the current one.
struct FontSelection {
  HDC dc;
  HGDIOBJ original = nullptr;

  explicit FontSelection(HDC context) : dc(context) {}
  FontSelection(const FontSelection&) = delete;
  FontSelection& operator=(const FontSelection&) = delete;
  ~FontSelection() {
    if (original != nullptr) SelectObject(dc, original);
  }

  void Select(HFONT font) {
    if (font == nullptr) return;
    HGDIOBJ replaced = SelectObject(dc, font);
    if (original == nullptr) original = replaced;
  }
};

void DrawSplashText(HDC dc, const SplashPoint& at, COLORREF colour, const char16_t* text, int length) {
  SetTextColor(dc, colour);
  TextOutW(dc, at.x, at.y, Wide(text), length);
}

LRESULT OnCreate(HWND window) {
  g_splashIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResourceId),
                                               IMAGE_ICON, kSplashIconLoadSize, kSplashIconLoadSize, 0));
  g_titleFont = CreateSplashFont(20, FW_BOLD);
  g_bodyFont = CreateSplashFont(14, FW_NORMAL);
  g_paintedPercent = 0;
  SetTimer(window, kRefreshTimerId, kRefreshIntervalMs, nullptr);
  return 0;
}

LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  SplashLayout layout = ComputeSplashLayout(client.right - client.left, client.bottom - client.top,
                                            ReadSplashProgress());
  PaintSplash(dc, layout);
  g_paintedPercent = layout.percent;
  EndPaint(window, &paint);
  return 0;
}

// The bar moves while the worker runs: repaint only when the shown percentage is stale.
LRESULT OnTimer(HWND window) {
  if (SplashNeedsRepaint(g_paintedPercent, ReadSplashProgress())) InvalidateRect(window, nullptr, FALSE);
  return 0;
}

LRESULT OnDestroy(HWND window) {
  KillTimer(window, kRefreshTimerId);
  if (g_splashIcon != nullptr) DestroyIcon(g_splashIcon);
  if (g_titleFont != nullptr) DeleteObject(g_titleFont);
  if (g_bodyFont != nullptr) DeleteObject(g_bodyFont);
  g_splashIcon = nullptr;
  g_titleFont = nullptr;
  g_bodyFont = nullptr;
  return 0;
}

LRESULT CALLBACK SplashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window);
    case WM_PAINT:
      return OnPaint(window);
    case WM_TIMER:
      if (wParam == kRefreshTimerId) return OnTimer(window);
      break;
    case WM_CLOSE:
      // Only the driver takes the splash down, after the worker has ended; a close request
      // (Alt+F4) would leave the worker's completion message without its window.
      return 0;
    case WM_DESTROY:
      return OnDestroy(window);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void PaintSplash(HDC dc, const SplashLayout& layout) {
  FillSolid(dc, layout.client, kSplashBackgroundColour);
  DrawFrame(dc, layout.frame);
  if (g_splashIcon != nullptr) {
    DrawIconEx(dc, layout.icon.x, layout.icon.y, g_splashIcon, kSplashIconDrawSize, kSplashIconDrawSize, 0,
               nullptr, DI_NORMAL);
  }
  SetBkMode(dc, TRANSPARENT);
  FontSelection fonts(dc);
  fonts.Select(g_titleFont);
  DrawSplashText(dc, layout.title, kSplashFrameColour, kSplashTitle, static_cast<int>(std::size(kSplashTitle) - 1));
  fonts.Select(g_bodyFont);
  DrawSplashText(dc, layout.status, kSplashStatusColour, kSplashStatus, static_cast<int>(std::size(kSplashStatus) - 1));
  FillSolid(dc, layout.track, kSplashTrackColour);
  FillSolid(dc, layout.fill, kSplashFillColour);
  DrawSplashText(dc, layout.label, kSplashLabelColour, layout.labelText.c_str(), static_cast<int>(layout.labelText.size()));
}

WindowHandle CreateSplashWindow(ModuleHandle module) {
  HINSTANCE instance = static_cast<HINSTANCE>(module);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = 0;
  windowClass.lpfnWndProc = SplashWndProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconResourceId), IMAGE_ICON, kClassIconSize, kClassIconSize, 0));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kSplashClassName;
  RegisterClassExW(&windowClass);

  SplashPoint origin = SplashWindowOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kSplashClassName, L"", WS_POPUP | WS_VISIBLE,
                                origin.x, origin.y, kSplashWidth, kSplashHeight, nullptr, nullptr, instance, nullptr);
  if (window != nullptr) UpdateWindow(window);
  return window;
}

}  // namespace quillmar
