#include "splash/splash_window.h"

#include <windows.h>

namespace quillmar {
namespace {

// Minimal stand-in: a plain popup that only receives the completion message.
LRESULT CALLBACK SplashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

WindowHandle CreateSplashWindow(ModuleHandle module) {
  HINSTANCE instance = static_cast<HINSTANCE>(module);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = SplashWndProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"QuillmarBootstrapSplash";
  RegisterClassExW(&windowClass);
  int left = (GetSystemMetrics(SM_CXSCREEN) - 440) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) - 170) / 2;
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"QuillmarBootstrapSplash", L"",
                                WS_POPUP | WS_VISIBLE, left, top, 440, 170, nullptr, nullptr, instance, nullptr);
  if (window != nullptr) UpdateWindow(window);
  return window;
}

}  // namespace quillmar
