// Window-system services of the main thread: DPI awareness, the message loop, posting, message
// boxes. POSIX has no window system: messages travel through a per-process queue, the message
// box is one line on stderr.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32), when the system has it: DLLs load
// from the system directory only, never from beside the exe. POSIX: nothing.
void RestrictDllSearchToSystem();

// GetModuleHandleW(L"user32.dll"), GetProcAddress("SetProcessDpiAwarenessContext"), and if both
// exist, a call with -4 (per-monitor aware, version 2). Every failure is silent.
void DeclarePerMonitorDpiAwareness();

// Makes sure the calling thread has a message queue (PeekMessageW with PM_NOREMOVE) and returns
// its id (GetCurrentThreadId), so that messages posted to the thread from now on are kept.
ThreadId PrepareMessageQueue();

// Runs GetMessageW / TranslateMessage / DispatchMessageW on the calling thread until a message
// `stopMessage` is retrieved, addressed to any window or to the thread itself (not translated,
// not dispatched), or GetMessageW returns 0 or fails.
void PumpMessagesUntil(std::uint32_t stopMessage);

// PostMessageW(window, message, 0, 0). When the window is empty or the post fails (the window
// does not exist), PostThreadMessageW(fallbackThread, message, 0, 0), so a loop still wakes.
void PostToWindowOrThread(WindowHandle window, ThreadId fallbackThread, std::uint32_t message);

// DestroyWindow; nothing when the handle is empty.
void DestroyWindowHandle(WindowHandle window);

// MessageBoxW(no owner, text, caption, MB_ICONERROR): waits until the user closes it. Both
// texts are NUL-terminated. Requests no memory. POSIX: writes "caption: text" as UTF-8 to
// stderr, converted in storage of the call's own.
void ShowErrorBox(const char16_t* caption, const char16_t* text);

// An unattended run: from this call on ShowErrorBox shows nothing and CreateSplashWindow
// creates no window (the worker then reports its end to the thread). Set on the main thread
// before the splash would be created; a run does not clear it.
void SuppressUserInterface();
bool UserInterfaceSuppressed();
// Clears the switch, for tests that run the bootstrap several times in one process.
void AllowUserInterfaceForTesting();

}  // namespace quillmar
