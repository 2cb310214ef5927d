// The splash window on Windows: its class, the window procedure (one On... function per
// message it handles, on the window's own data) and the painter that draws a computed layout.
#include <windows.h>

#include <atomic>
#include <new>

#include "platform/user_interface.h"
#include "resources/resource_ids.h"
#include "splash/splash_layout.h"
#include "splash/splash_paint_win.h"
#include "splash/splash_theme.h"
#include "splash/splash_window.h"
#include "texts/user_texts.h"

namespace quillmar {
namespace {

constexpr wchar_t kSplashClassName[] = L"QuillmarBootstrapSplash";
constexpr int kClassIconSize = 32;       // the class icon: the 32-pixel image of the group
constexpr int kSplashIconLoadSize = 48;  // the drawn picture: the 48-pixel image, shown at 54
constexpr UINT_PTR kRefreshTimerId = 1;
constexpr UINT kRefreshIntervalMs = 50;

// What CreateSplashWindow hands to WM_CREATE as the creation parameter.
struct SplashCreation {
  const std::atomic<std::int32_t>* progress;  // the driver's progress value; null paints 0 %
  SplashColours colours;                      // the run's colours, the theme's over the built-in ones
};

// What one splash window keeps: made at WM_CREATE from the creation parameter, reached through
// the window's user data, freed at WM_DESTROY.
struct SplashWindowData {
  const std::atomic<std::int32_t>* progress;  // the driver's progress value; null paints 0 %
  SplashResources resources;                  // icon and fonts of every paint
  SplashColours colours;                      // the colours of every paint
  std::int32_t paintedPercent;                // percentage of the last paint, for the refresh timer
};

const wchar_t* Wide(const char16_t* text) {
  return reinterpret_cast<const wchar_t*>(text);
}

RECT ToRect(const SplashRect& rect) {
  return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

HFONT CreateSplashFont(int height, int weight) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, Wide(SplashFontFace()));
}

// One solid brush for one fill.
void FillSolid(HDC dc, const SplashRect& area, COLORREF colour) {
  RECT rect = ToRect(area);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The frame: a 2-pixel pen, hollow interior; pen and brush of the context restored after.
void DrawFrame(HDC dc, const SplashRect& frame, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, kSplashFrameWidth, colour);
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

// A text in its box: one line from the box's top-left corner, as TextOutW would draw it there
// when it fits; otherwise cut with an ellipsis at the box's right edge. No prefix characters.
void DrawBoxedText(HDC dc, const SplashRect& box, COLORREF colour, const char16_t* text) {
  SetTextColor(dc, colour);
  RECT rect = ToRect(box);
  DrawTextW(dc, Wide(text), -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

SplashWindowData* WindowData(HWND window) {
  return reinterpret_cast<SplashWindowData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The creation parameter is a SplashCreation: the progress value to paint and the colours.
// Without memory for the window's data the creation fails, and CreateSplashWindow returns null.
LRESULT OnCreate(HWND window, const CREATESTRUCTW& creation) {
  const auto& given = *static_cast<const SplashCreation*>(creation.lpCreateParams);
  auto* data = new (std::nothrow) SplashWindowData{given.progress, {}, given.colours, 0};
  if (data == nullptr) return -1;
  data->resources = LoadSplashResources(GetModuleHandleW(nullptr));
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
  SetTimer(window, kRefreshTimerId, kRefreshIntervalMs, nullptr);
  return 0;
}

LRESULT OnPaint(HWND window, SplashWindowData* data) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  SplashLayout layout = ComputeSplashLayout(client.right - client.left, client.bottom - client.top,
                                            ReadSplashProgress(data->progress));
  PaintSplash(dc, layout, data->resources, data->colours);
  data->paintedPercent = layout.percent;
  EndPaint(window, &paint);
  return 0;
}

// The bar moves while the worker runs: repaint only when the shown percentage is stale.
LRESULT OnTimer(HWND window, const SplashWindowData& data) {
  if (SplashNeedsRepaint(data.paintedPercent, ReadSplashProgress(data.progress))) {
    InvalidateRect(window, nullptr, FALSE);
  }
  return 0;
}

LRESULT OnDestroy(HWND window, SplashWindowData* data) {
  KillTimer(window, kRefreshTimerId);
  ReleaseSplashResources(&data->resources);
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  delete data;
  return 0;
}

LRESULT CALLBACK SplashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return OnCreate(window, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
  // Only the driver takes the splash down, after the worker has ended; a close request (Alt+F4)
  // would leave the worker's completion message without its window.
  if (message == WM_CLOSE) return 0;
  // From WM_CREATE to WM_DESTROY the window has its data; before and after, the default.
  SplashWindowData* data = WindowData(window);
  if (data != nullptr) {
    switch (message) {
      case WM_PAINT:
        return OnPaint(window, data);
      case WM_TIMER:
        if (wParam == kRefreshTimerId) return OnTimer(window, *data);
        break;
      case WM_DESTROY:
        return OnDestroy(window, data);
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

SplashResources LoadSplashResources(HINSTANCE module) {
  SplashResources resources;
  resources.icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kIconGroupId), IMAGE_ICON,
                                                 kSplashIconLoadSize, kSplashIconLoadSize, 0));
  resources.titleFont = CreateSplashFont(20, FW_BOLD);
  resources.bodyFont = CreateSplashFont(14, FW_NORMAL);
  return resources;
}

void ReleaseSplashResources(SplashResources* resources) {
  if (resources->icon != nullptr) DestroyIcon(resources->icon);
  if (resources->titleFont != nullptr) DeleteObject(resources->titleFont);
  if (resources->bodyFont != nullptr) DeleteObject(resources->bodyFont);
  *resources = SplashResources{nullptr, nullptr, nullptr};
}

void PaintSplash(HDC dc, const SplashLayout& layout, const SplashResources& resources, const SplashColours& colours) {
  FillSolid(dc, layout.client, colours.colour[kSplashBackground]);
  DrawFrame(dc, layout.frame, colours.colour[kSplashFrame]);
  if (resources.icon != nullptr) {
    DrawIconEx(dc, layout.icon.x, layout.icon.y, resources.icon, kSplashIconDrawSize, kSplashIconDrawSize, 0,
               nullptr, DI_NORMAL);
  }
  SetBkMode(dc, TRANSPARENT);
  FontSelection fonts(dc);
  fonts.Select(resources.titleFont);
  DrawBoxedText(dc, layout.title, colours.colour[kSplashTitle], SplashTitleText());
  fonts.Select(resources.bodyFont);
  DrawBoxedText(dc, layout.status, colours.colour[kSplashStatus], SplashStatusText());
  FillSolid(dc, layout.track, colours.colour[kSplashBarTrack]);
  FillSolid(dc, layout.fill, colours.colour[kSplashBar]);
  DrawSplashText(dc, layout.label, colours.colour[kSplashPercent], layout.labelText.c_str(),
                 static_cast<int>(layout.labelText.size()));
}

WindowHandle CreateSplashWindow(ModuleHandle module, const std::atomic<std::int32_t>* progress) {
  if (UserInterfaceSuppressed()) return {};
  HINSTANCE instance = static_cast<HINSTANCE>(module.value);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = 0;
  windowClass.lpfnWndProc = SplashWndProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconGroupId), IMAGE_ICON, kClassIconSize, kClassIconSize, 0));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kSplashClassName;
  RegisterClassExW(&windowClass);

  // WM_CREATE copies what it needs before CreateWindowExW returns.
  SplashCreation creation{progress, ChooseSplashColours(module)};
  SplashPoint origin = SplashWindowOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kSplashClassName, L"", WS_POPUP | WS_VISIBLE,
                                origin.x, origin.y, kSplashWidth, kSplashHeight, nullptr, nullptr, instance, &creation);
  if (window != nullptr) UpdateWindow(window);
  return WindowHandle(window);
}

}  // namespace quillmar
