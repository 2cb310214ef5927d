// Test-side stand-in for the bootstrap's driver whose worker takes its time: it shows the real
// splash, raises the progress value the way an unpack does (0 while inflating, 5, then step by
// step toward 94, then 100) over about DURATION_MS milliseconds, posts the completion message,
// destroys the splash after the join and shows one message box, like the failure path.
// Usage: splash_slow_driver [DURATION_MS]   (default 4000)
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <thread>

#include "bootstrap/unpack_worker.h"
#include "texts/user_texts.h"
#include "platform/user_interface.h"
#include "splash/splash_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  using namespace quillmar;
  long durationMs = std::wcstol(commandLine, nullptr, 10);
  if (durationMs <= 0) durationMs = 4000;
  DeclarePerMonitorDpiAwareness();

  std::atomic<std::int32_t> progress{0};
  WindowHandle splash = CreateSplashWindow(ModuleHandle(instance), &progress);
  ThreadId mainThread = PrepareMessageQueue();

  std::thread worker([&] {
    DWORD step = static_cast<DWORD>(durationMs / 100);
    Sleep(step * 8);
    progress.exchange(5);
    for (std::int32_t p = 6; p <= 94; ++p) {
      Sleep(step);
      std::int32_t seen = progress.load();
      if (p > seen) progress.compare_exchange_strong(seen, p);
    }
    Sleep(step * 2);
    progress.exchange(100);
    Sleep(step);
    PostToWindowOrThread(splash, mainThread, kUnpackDoneMessage);
  });
  PumpMessagesUntil(kUnpackDoneMessage);
  worker.join();
  DestroyWindowHandle(splash);
  ShowErrorBox(BoxCaption(), u"slow stand-in finished");
  return 0;
}
