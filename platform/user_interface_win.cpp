#include "platform/user_interface.h"

#include <windows.h>

namespace quillmar {

void RestrictDllSearchToSystem() {
  // Looked up, not imported: a system without it still starts the bootstrap.
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return;
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  auto set = reinterpret_cast<SetDirectories>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
  if (set != nullptr) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void DeclarePerMonitorDpiAwareness() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return;
  using SetContext = BOOL(WINAPI*)(HANDLE);
  auto set = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (set == nullptr) return;
  set(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));  // per-monitor aware, version 2
}

ThreadId PrepareMessageQueue() {
  MSG message;
  // Called for its side effect: PostThreadMessageW fails for a thread that has no queue yet. The
  // result is ignored and nothing is removed.
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  return GetCurrentThreadId();
}

void PumpMessagesUntil(std::uint32_t stopMessage) {
  MSG message;
  // GetMessageW gives -1 on an invalid call; that ends the loop like WM_QUIT instead of spinning.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tested before dispatching, because a thread message has a null window and no window
    // procedure would receive it.
    if (message.message == stopMessage) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PostToWindowOrThread(WindowHandle window, ThreadId fallbackThread, std::uint32_t message) {
  if (window && PostMessageW(static_cast<HWND>(window.value), message, 0, 0) != 0) return;
  PostThreadMessageW(fallbackThread, message, 0, 0);
}

void DestroyWindowHandle(WindowHandle window) {
  if (window) DestroyWindow(static_cast<HWND>(window.value));
}

void ShowErrorBox(const char16_t* caption, const char16_t* text) {
  if (UserInterfaceSuppressed()) return;
  // MessageBoxW takes the text before the caption, the reverse of this function's order. wchar_t
  // has 16 bits on Windows, so the casts convert nothing.
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text), reinterpret_cast<const wchar_t*>(caption),
              MB_ICONERROR);
}

}  // namespace quillmar
