// Test-side program that starts one program showing the splash (a bootstrap, or the slow
// stand-in driver) and watches its splash from outside, as a user would see it:
//   - the window of class "QuillmarBootstrapSplash" of that process, once it is visible: its
//     rectangle centred on the screen, its styles, and icon group 1 of the program's file;
//   - pixels read back from the screen: background, frame, icon, title, status line, track,
//     fill and label, each in its colour at its place;
//   - the fill's width over time: always a width the layout can give, never shrinking;
//   - close requests (WM_CLOSE, SC_CLOSE, Alt+F4 typed at it) change nothing;
//   - the splash is gone before any message box of the process appears; every box is read and
//     dismissed with OK, so the run never hangs;
//   - the exit code.
// It saves the splash's picture as a 24-bit BMP when asked.
//
// Usage: splash_probe [options] PROGRAM [ARGUMENTS...]
//   --expect-exit N        the program's exit code must be N
//   --expect-box           at least one message box must appear (after the splash is gone)
//   --expect-no-box        no message box may appear
//   --expect-motion N      the fill must be seen at N or more different widths
//   --expect-fill          the fill colour must be seen at least once
//   --close-test           send close requests while the splash shows and check that they change nothing
//   --screenshot FILE      save the splash as a BMP ...
//   --screenshot-at P      ... once the bar shows at least P percent (default 0)
//   --temp DIR             the program's temporary directory (TMP and TEMP of its environment)
//   --colours C,C,...      the colours to expect, RRGGBB each: background, frame, title, status,
//                          track, fill, label (default: the built-in ones)
//   --timeout-ms N         the whole run (default 90000)
// Output: one "probe: ..." line per observation, "FAIL: ..." per fault; exit 0 when all held.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kSplashClass[] = L"QuillmarBootstrapSplash";
constexpr int kWidth = 440;
constexpr int kHeight = 170;
// The colours the splash must show: the built-in ones unless --colours names a theme's.
struct Colours {
  COLORREF background = 0x140B04;
  COLORREF frame = 0xFFE500;
  COLORREF title = 0xFFE500;
  COLORREF status = 0xC8D79A;
  COLORREF track = 0x2A1C0A;
  COLORREF fill = 0xD62BFF;
  COLORREF label = 0xFFFDC2;
};
Colours g_ink;  // what this run expects
// Two colours of the icon's own picture, whatever the theme.
constexpr COLORREF kIconCyan = 0xFFE500;
constexpr COLORREF kIconMagenta = 0xD62BFF;
constexpr int kBarRow = 108;  // a row through the middle of the track

struct Options {
  std::wstring program;
  std::wstring commandLine;
  int expectExit = -1;  // -1: any
  bool expectBox = false;
  bool expectNoBox = false;
  int expectMotion = 0;
  bool expectFill = false;
  bool closeTest = false;
  std::wstring screenshot;
  int screenshotAt = 0;
  std::wstring temp;
  DWORD timeoutMs = 90000;
};

int g_failures = 0;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), count, nullptr, nullptr);
  return narrow;
}

void Fail(const std::string& what) {
  std::printf("FAIL: %s\n", what.c_str());
  std::fflush(stdout);
  ++g_failures;
}

void Check(bool condition, const std::string& what) {
  if (!condition) Fail(what);
}

std::string Colour(COLORREF c) {
  char text[32];
  std::snprintf(text, sizeof(text), "(%u,%u,%u)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Windows of `className` that belong to `process`.
struct Search {
  const wchar_t* className;
  DWORD process;
  bool visibleOnly;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM argument) {
  auto* search = reinterpret_cast<Search*>(argument);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process) return TRUE;
  if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wcscmp(name, search->className) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindProcessWindow(const wchar_t* className, DWORD process, bool visibleOnly) {
  Search search{className, process, visibleOnly, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Whether a visible window above the splash (enumerated before it: top-level windows come
// top to bottom) covers part of it, for example another program's splash on the shared display.
struct Cover {
  HWND splash;
  RECT rect;
  bool covered;
};

BOOL CALLBACK MatchCover(HWND window, LPARAM argument) {
  auto* cover = reinterpret_cast<Cover*>(argument);
  if (window == cover->splash) return FALSE;
  RECT other;
  RECT overlap;
  if (IsWindowVisible(window) && GetWindowRect(window, &other) && IntersectRect(&overlap, &other, &cover->rect)) {
    cover->covered = true;
    return FALSE;
  }
  return TRUE;
}

bool IsCovered(HWND splash, const RECT& rect) {
  Cover cover{splash, rect, false};
  EnumWindows(MatchCover, reinterpret_cast<LPARAM>(&cover));
  return cover.covered;
}

// What the screen shows at the splash's place: a top-down 32-bit copy of the window rectangle.
struct Frame {
  std::vector<DWORD> pixels;  // 0x00RRGGBB as the DIB stores them
  COLORREF At(int x, int y) const {
    DWORD p = pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  int CountNear(RECT area, COLORREF colour, int tolerance) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += Near(At(x, y), colour, tolerance) ? 1 : 0;
    }
    return count;
  }
  // Columns from the track's left edge that show the fill colour, on the bar's middle row.
  int FillWidth() const {
    int width = 0;
    while (22 + width < 418 && At(22 + width, kBarRow) == g_ink.fill) ++width;
    return width;
  }
};

Frame Capture(const RECT& rect) {
  Frame frame;
  frame.pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, kWidth, kHeight, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  std::memcpy(frame.pixels.data(), bits, frame.pixels.size() * sizeof(DWORD));
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return frame;
}

// A frame is the splash's whole picture only when every part shows: background, frame pen,
// title, status line, the bar's right end and the label. The first copies of a window that is
// still being painted, and the last ones of a closing window, fail this.
bool ShowsSplash(const Frame& frame) {
  COLORREF barEnd = frame.At(417, kBarRow);
  return frame.At(10, 10) == g_ink.background && frame.At(1, 85) == g_ink.frame && frame.At(438, 85) == g_ink.frame &&
         frame.At(200, 150) == g_ink.background && (barEnd == g_ink.track || barEnd == g_ink.fill) &&
         frame.CountNear({92, 30, 400, 58}, g_ink.title, 60) > 0 &&
         frame.CountNear({92, 62, 400, 90}, g_ink.status, 60) > 0 &&
         frame.CountNear({378, 122, 438, 150}, g_ink.label, 60) > 0;
}

bool SaveBmp(const std::wstring& path, const Frame& frame) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  const int rowBytes = kWidth * 3;  // 1320, a multiple of 4
  BITMAPFILEHEADER fileHeader = {};
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(header);
  header.biWidth = kWidth;
  header.biHeight = kHeight;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = rowBytes * kHeight;
  fileHeader.bfType = 0x4D42;
  fileHeader.bfOffBits = sizeof(fileHeader) + sizeof(header);
  fileHeader.bfSize = fileHeader.bfOffBits + header.biSizeImage;
  std::fwrite(&fileHeader, sizeof(fileHeader), 1, file);
  std::fwrite(&header, sizeof(header), 1, file);
  std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      COLORREF c = frame.At(x, y);
      row[static_cast<size_t>(x) * 3] = GetBValue(c);
      row[static_cast<size_t>(x) * 3 + 1] = GetGValue(c);
      row[static_cast<size_t>(x) * 3 + 2] = GetRValue(c);
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  return std::fclose(file) == 0;
}

// Icon group 1 of the program's file: its images' sizes and depths, and the two images the
// splash loads. (Under Wine the class icon of another process's window reads as 0.)
void CheckIconGroup(const std::wstring& program) {
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    Fail("cannot load the program as a data file");
    return;
  }
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
  if (resource == nullptr) {
    Fail("no icon group 1");
    FreeLibrary(module);
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, resource)));
  DWORD size = SizeofResource(module, resource);
  int count = size >= 6 ? bytes[4] | (bytes[5] << 8) : 0;
  std::set<int> sizes;
  std::string list;
  bool all32 = true;
  for (int i = 0; i < count && 6 + 14 * (i + 1) <= static_cast<int>(size); ++i) {
    const unsigned char* entry = bytes + 6 + 14 * i;
    int side = entry[0] == 0 ? 256 : entry[0];
    int bits = entry[6] | (entry[7] << 8);
    sizes.insert(side);
    all32 = all32 && bits == 32 && entry[0] == entry[1];
    list += " " + std::to_string(side) + "x" + std::to_string(entry[1] == 0 ? 256 : entry[1]) + "@" +
            std::to_string(bits);
  }
  std::printf("probe: icon group 1:%s\n", list.c_str());
  Check(sizes == std::set<int>{256, 128, 64, 48, 32, 16} && count == 6, "icon group 1 is not 256/128/64/48/32/16");
  Check(all32, "an image of icon group 1 is not square at 32 bits per pixel");
  for (int side : {32, 48}) {
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, 0));
    ICONINFO info = {};
    BITMAP colour = {};
    if (icon != nullptr && GetIconInfo(icon, &info)) {
      GetObjectW(info.hbmColor, sizeof(colour), &colour);
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
    std::printf("probe: icon 1 loaded at %d: %ldx%ld, %d bits\n", side, colour.bmWidth, colour.bmHeight,
                colour.bmBitsPixel);
    Check(icon != nullptr && colour.bmWidth == side && colour.bmHeight == side, "icon 1 does not load at its size");
    if (icon != nullptr) DestroyIcon(icon);
  }
  FreeLibrary(module);
}

void CheckWindow(HWND splash, const std::wstring& program) {
  wchar_t name[64] = {};
  GetClassNameW(splash, name, 64);
  RECT rect;
  GetWindowRect(splash, &rect);
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  DWORD style = static_cast<DWORD>(GetWindowLongW(splash, GWL_STYLE));
  DWORD exStyle = static_cast<DWORD>(GetWindowLongW(splash, GWL_EXSTYLE));
  std::printf("probe: class %s\n", Utf8(name).c_str());
  std::printf("probe: screen %dx%d, window (%ld,%ld)-(%ld,%ld), %ldx%ld\n", screenWidth, screenHeight, rect.left,
              rect.top, rect.right, rect.bottom, rect.right - rect.left, rect.bottom - rect.top);
  std::printf("probe: style 0x%08lX exstyle 0x%08lX, title length %d, class icon handle %p\n",
              static_cast<unsigned long>(style), static_cast<unsigned long>(exStyle), GetWindowTextLengthW(splash),
              reinterpret_cast<void*>(GetClassLongPtrW(splash, GCLP_HICON)));
  Check(std::wcscmp(name, kSplashClass) == 0, "wrong window class");
  Check(rect.left == (screenWidth - kWidth) / 2 && rect.top == (screenHeight - kHeight) / 2, "not centred");
  Check(rect.right - rect.left == kWidth && rect.bottom - rect.top == kHeight, "not 440 x 170");
  // The system adds WS_CLIPSIBLINGS to every top-level window.
  Check((style & ~static_cast<DWORD>(WS_CLIPSIBLINGS)) == (WS_POPUP | WS_VISIBLE), "style is not WS_POPUP | WS_VISIBLE");
  Check(exStyle == (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), "exstyle is not WS_EX_TOOLWINDOW | WS_EX_TOPMOST");
  CheckIconGroup(program);
}

// The fixed parts of the picture and the bar at the frame's progress.
void CheckPicture(const Frame& frame, const RECT& rect, int fillWidth) {
  // The copy agrees with single pixels read from the screen.
  HDC screen = GetDC(nullptr);
  const POINT spots[] = {{10, 10}, {1, 85}, {417, kBarRow}, {22, kBarRow}};
  for (const POINT& spot : spots) {
    COLORREF direct = GetPixel(screen, rect.left + spot.x, rect.top + spot.y);
    Check(direct == frame.At(spot.x, spot.y), "GetPixel at (" + std::to_string(spot.x) + ", " + std::to_string(spot.y) +
                                                  ") reads " + Colour(direct) + ", the copy " +
                                                  Colour(frame.At(spot.x, spot.y)));
  }
  std::printf(
      "probe: pixels background %s %s, frame %s %s %s %s, track %s, label ink %d, title ink %d, status ink %d\n",
      Colour(frame.At(10, 10)).c_str(), Colour(frame.At(200, 150)).c_str(), Colour(frame.At(1, 85)).c_str(),
      Colour(frame.At(438, 85)).c_str(), Colour(frame.At(220, 1)).c_str(), Colour(frame.At(220, 168)).c_str(),
      Colour(frame.At(417, kBarRow)).c_str(), frame.CountNear({378, 122, 438, 150}, g_ink.label, 60),
      frame.CountNear({92, 30, 400, 58}, g_ink.title, 60), frame.CountNear({92, 62, 400, 90}, g_ink.status, 60));
  ReleaseDC(nullptr, screen);
  Check(frame.At(10, 10) == g_ink.background && frame.At(200, 150) == g_ink.background &&
            frame.At(300, 90) == g_ink.background,
        "background colour");
  Check(frame.At(1, 85) == g_ink.frame && frame.At(438, 85) == g_ink.frame && frame.At(220, 1) == g_ink.frame &&
            frame.At(220, 168) == g_ink.frame,
        "frame colour");
  Check(frame.At(4, 85) == g_ink.background, "the frame is wider than 2 pixels");
  int iconPixels = 0;
  for (int y = 30; y < 84; ++y) {
    for (int x = 22; x < 76; ++x) iconPixels += frame.At(x, y) != g_ink.background ? 1 : 0;
  }
  Check(iconPixels > 54 * 54 / 2 && frame.CountNear({22, 30, 76, 84}, kIconCyan, 60) > 100 &&
            frame.CountNear({22, 30, 76, 84}, kIconMagenta, 60) > 50,
        "the icon is not drawn at (22, 30)");
  Check(frame.CountNear({92, 30, 400, 58}, g_ink.title, 60) > 100, "no title in the title colour at (92, 30)");
  Check(frame.CountNear({92, 62, 400, 90}, g_ink.status, 60) > 100, "no status line in its colour at (92, 62)");
  Check(frame.CountNear({92, 62, 400, 90}, g_ink.title, 60) == 0, "title colour in the status line");
  Check(frame.CountNear({378, 122, 438, 150}, g_ink.label, 60) > 10, "no label in its colour at (378, 122)");
  Check(frame.CountNear({22, 122, 370, 150}, g_ink.label, 60) == 0, "label colour left of the label");
  if (fillWidth < 396) Check(frame.At(417, kBarRow) == g_ink.track, "track colour at the track's right end");
  Check(frame.At(22 + fillWidth, 100) == (fillWidth < 396 ? g_ink.track : g_ink.background), "the bar's top row");
  Check(frame.At(200, 99) == g_ink.background && frame.At(200, 116) == g_ink.background,
        "the bar is not 16 pixels high");
  if (fillWidth > 0) {
    Check(frame.At(22, kBarRow) == g_ink.fill && frame.At(21 + fillWidth, 115) == g_ink.fill, "fill colour");
  }
}

// A fill width that 22 + 396 * p / 100 gives for some p in 0..100.
bool IsLayoutWidth(int width) {
  for (int p = 0; p <= 100; ++p) {
    if (396 * p / 100 == width) return true;
  }
  return false;
}

void PressAltF4(HWND splash) {
  SetForegroundWindow(splash);
  Sleep(50);
  std::printf("probe: foreground is the splash: %s\n", GetForegroundWindow() == splash ? "yes" : "no");
  INPUT keys[4] = {};
  for (INPUT& key : keys) key.type = INPUT_KEYBOARD;
  keys[0].ki.wVk = VK_MENU;
  keys[1].ki.wVk = VK_F4;
  keys[2].ki.wVk = VK_F4;
  keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
  keys[3].ki.wVk = VK_MENU;
  keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, keys, sizeof(INPUT));
}

// "RRGGBB,RRGGBB,..." in the order background, frame, title, status, track, fill, label.
bool ParseColours(const std::wstring& text, Colours* colours) {
  COLORREF* slots[] = {&colours->background, &colours->frame, &colours->title, &colours->status,
                       &colours->track,      &colours->fill,  &colours->label};
  std::size_t at = 0;
  for (COLORREF* slot : slots) {
    if (at + 6 > text.size() || (at + 6 < text.size() && text[at + 6] != L',')) return false;
    wchar_t* end = nullptr;
    const std::wstring digits = text.substr(at, 6);
    unsigned long rgb = std::wcstoul(digits.c_str(), &end, 16);
    if (end != digits.c_str() + 6) return false;
    *slot = RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    at += 7;
  }
  return at == text.size() + 1;
}

bool ParseOptions(int argc, wchar_t** argv, Options* options) {
  int i = 1;
  for (; i < argc && std::wcsncmp(argv[i], L"--", 2) == 0; ++i) {
    std::wstring name = argv[i];
    auto value = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
    if (name == L"--expect-exit") options->expectExit = std::wcstol(value().c_str(), nullptr, 10);
    else if (name == L"--expect-box") options->expectBox = true;
    else if (name == L"--expect-no-box") options->expectNoBox = true;
    else if (name == L"--expect-motion") options->expectMotion = std::wcstol(value().c_str(), nullptr, 10);
    else if (name == L"--expect-fill") options->expectFill = true;
    else if (name == L"--close-test") options->closeTest = true;
    else if (name == L"--screenshot") options->screenshot = value();
    else if (name == L"--screenshot-at") options->screenshotAt = std::wcstol(value().c_str(), nullptr, 10);
    else if (name == L"--temp") options->temp = value();
    else if (name == L"--colours") {
      if (!ParseColours(value(), &g_ink)) return false;
    }
    else if (name == L"--timeout-ms") options->timeoutMs = std::wcstoul(value().c_str(), nullptr, 10);
    else return false;
  }
  if (i >= argc) return false;
  options->program = argv[i];
  // The child's command line: the program quoted, then the remaining arguments as given.
  options->commandLine = L"\"" + options->program + L"\"";
  for (++i; i < argc; ++i) options->commandLine += std::wstring(L" ") + argv[i];
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: splash_probe [options] PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  SetProcessDPIAware();
  if (!options.temp.empty()) {
    SetEnvironmentVariableW(L"TMP", options.temp.c_str());
    SetEnvironmentVariableW(L"TEMP", options.temp.c_str());
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child = {};
  std::wstring commandLine = options.commandLine;
  if (!CreateProcessW(options.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &child)) {
    std::printf("FAIL: cannot start %s (error %lu)\n", Utf8(options.program).c_str(), GetLastError());
    return 1;
  }
  const DWORD start = GetTickCount();
  auto elapsed = [&] { return GetTickCount() - start; };
  auto timedOut = [&] { return elapsed() > options.timeoutMs; };

  HWND splash = nullptr;          // the splash once it was seen visible
  bool splashGone = false;        // it has been seen visible and then no longer
  bool checkedWindow = false;
  bool checkedPicture = false;
  bool savedScreenshot = false;
  bool closeRequested = false;
  DWORD closeAt = 0;
  RECT splashRect = {};
  std::vector<int> widths;        // distinct fill widths in the order seen
  int lastWidth = -1;
  int boxes = 0;
  bool exited = false;

  while (!timedOut()) {
    if (WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0) exited = true;
    HWND current = FindProcessWindow(kSplashClass, child.dwProcessId, false);
    bool visible = current != nullptr && IsWindowVisible(current);
    if (splash == nullptr && visible) {
      splash = current;
      std::printf("probe: splash visible after %lu ms\n", elapsed());
    }
    if (splash != nullptr && !splashGone && (current != splash || !visible)) {
      splashGone = true;
      std::printf("probe: splash gone after %lu ms\n", elapsed());
    }

    HWND box = FindProcessWindow(L"#32770", child.dwProcessId, true);
    if (box != nullptr) {
      if (visible) Fail("a message box appeared while the splash was shown");
      wchar_t caption[256] = {};
      wchar_t text[512] = {};
      GetWindowTextW(box, caption, 256);
      GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 512);
      std::printf("probe: message box \"%s\": \"%s\" (splash %s)\n", Utf8(caption).c_str(), Utf8(text).c_str(),
                  splash == nullptr ? "never seen" : (visible ? "shown" : "gone"));
      ++boxes;
      SendMessageW(box, WM_COMMAND, IDOK, 0);
      Sleep(100);
      continue;
    }

    if (splash != nullptr && !splashGone) {
      if (!checkedWindow) {
        CheckWindow(splash, options.program);
        GetWindowRect(splash, &splashRect);
        checkedWindow = true;
      }
      bool coveredBefore = IsCovered(splash, splashRect);
      Frame frame = Capture(splashRect);
      // Keep only copies taken while the window stood, uncovered: visible before and after,
      // the picture whole.
      if (!coveredBefore && !IsCovered(splash, splashRect) && IsWindowVisible(splash) && ShowsSplash(frame)) {
        int width = frame.FillWidth();
        if (width != lastWidth) {
          std::printf("probe: fill width %d at %lu ms\n", width, elapsed());
          if (!IsLayoutWidth(width)) Fail("fill width " + std::to_string(width) + " is none the layout gives");
          if (lastWidth >= 0 && width < lastWidth) Fail("the fill shrank");
          widths.push_back(width);
          lastWidth = width;
        }
        if (!checkedPicture) {
          CheckPicture(frame, splashRect, width);
          checkedPicture = true;
        }
        if (!options.screenshot.empty() && !savedScreenshot && width >= 396 * options.screenshotAt / 100) {
          savedScreenshot = SaveBmp(options.screenshot, frame);
          std::printf("probe: screenshot at fill width %d: %s\n", width, savedScreenshot ? "saved" : "not saved");
          if (!savedScreenshot) Fail("cannot write the screenshot");
        }
        if (options.closeTest && !closeRequested && checkedPicture) {
          std::printf("probe: sending WM_CLOSE, SC_CLOSE and Alt+F4 to the splash\n");
          PostMessageW(splash, WM_CLOSE, 0, 0);
          PostMessageW(splash, WM_SYSCOMMAND, SC_CLOSE, 0);
          PressAltF4(splash);
          closeRequested = true;
          closeAt = elapsed();
        }
        if (closeRequested && closeAt != 0 && elapsed() - closeAt >= 500) {
          RECT now;
          GetWindowRect(splash, &now);
          bool unchanged = IsWindow(splash) && IsWindowVisible(splash) && EqualRect(&now, &splashRect) &&
                           static_cast<DWORD>(GetWindowLongW(splash, GWL_STYLE)) & WS_VISIBLE;
          std::printf("probe: 500 ms after the close requests the splash is %s\n",
                      unchanged ? "still there, unchanged" : "changed or gone");
          Check(unchanged, "a close request changed the splash");
          closeAt = 0;
        }
      }
    }
    if (exited) break;
    Sleep(10);
  }

  DWORD exitCode = STILL_ACTIVE;
  if (!exited) {
    Fail("the program did not end in time; killed");
    TerminateProcess(child.hProcess, 99);
    WaitForSingleObject(child.hProcess, 5000);
  } else {
    GetExitCodeProcess(child.hProcess, &exitCode);
    std::printf("probe: exit code %lu after %lu ms\n", exitCode, elapsed());
  }
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);

  Check(splash != nullptr, "the splash was never seen visible");
  Check(checkedPicture, "the splash's picture was never seen whole");
  if (options.closeTest) Check(closeRequested && closeAt == 0, "the close requests were not checked");
  if (options.expectExit >= 0) Check(exitCode == static_cast<DWORD>(options.expectExit), "unexpected exit code");
  if (options.expectBox) Check(boxes > 0, "no message box appeared");
  if (options.expectNoBox) Check(boxes == 0, "a message box appeared");
  bool sawFill = false;
  for (int width : widths) sawFill = sawFill || width > 0;
  if (options.expectFill) Check(sawFill, "the fill colour was never seen");
  std::printf("probe: %zu fill widths seen\n", widths.size());
  if (options.expectMotion > 0) {
    Check(static_cast<int>(widths.size()) >= options.expectMotion, "the bar did not move enough");
  }
  if (!options.screenshot.empty()) Check(savedScreenshot, "no screenshot");
  std::printf(g_failures == 0 ? "PASS\n" : "%d failures\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
