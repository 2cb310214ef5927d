#include "platform/user_interface.h"

#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "platform/user_interface_posix.h"

namespace quillmar {
namespace {

// Without a window system every posted message lands in one process-wide queue that the main
// thread's loop drains. The queue is a fixed ring, so posting never asks the heap for memory
// (the worker posts after a failed request too); when it is full the oldest message goes, as
// the run posts one message and waits for it.
constexpr int kQueueCapacity = 64;
std::mutex g_queueLock;
std::condition_variable g_queueReady;
std::uint32_t g_queue[kQueueCapacity];
int g_queueFirst = 0;  // index of the oldest message
int g_queueCount = 0;  // messages waiting

int g_journal = -1;  // the tests' record of what the run showed; -1: none

// Appends `event` and a line feed to the journal, when there is one.
void Journal(const char* event) {
  if (g_journal < 0) return;
  char line[64];
  size_t length = 0;
  while (event[length] != '\0' && length + 1 < sizeof(line)) {
    line[length] = event[length];
    ++length;
  }
  line[length++] = '\n';
  ssize_t ignored = write(g_journal, line, length);
  (void)ignored;
}

// Collects UTF-8 bytes and writes them to stderr whenever the buffer fills.
struct Utf8Writer {
  char bytes[256];
  size_t used = 0;

  void Flush() {
    size_t done = 0;
    while (done < used) {
      ssize_t wrote = write(2, bytes + done, used - done);
      if (wrote <= 0) break;
      done += static_cast<size_t>(wrote);
    }
    used = 0;
  }
  void Put(char byte) {
    if (used == sizeof(bytes)) Flush();
    bytes[used++] = byte;
  }
  // Text up to its NUL; an unpaired surrogate becomes U+FFFD.
  void PutText(const char16_t* text) {
    for (size_t i = 0; text[i] != u'\0'; ++i) {
      std::uint32_t point = text[i];
      if (point >= 0xD800 && point <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else if (point >= 0xD800 && point <= 0xDFFF) {
        point = 0xFFFD;
      }
      if (point < 0x80) {
        Put(static_cast<char>(point));
      } else if (point < 0x800) {
        Put(static_cast<char>(0xC0 | (point >> 6)));
        Put(static_cast<char>(0x80 | (point & 0x3F)));
      } else if (point < 0x10000) {
        Put(static_cast<char>(0xE0 | (point >> 12)));
        Put(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        Put(static_cast<char>(0x80 | (point & 0x3F)));
      } else {
        Put(static_cast<char>(0xF0 | (point >> 18)));
        Put(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        Put(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        Put(static_cast<char>(0x80 | (point & 0x3F)));
      }
    }
  }
};

}  // namespace

void SetInterfaceJournalForTesting(int descriptor) {
  g_journal = descriptor;
}

void RestrictDllSearchToSystem() {}

void DeclarePerMonitorDpiAwareness() {}

ThreadId PrepareMessageQueue() {
  return static_cast<ThreadId>(gettid());
}

void PumpMessagesUntil(std::uint32_t stopMessage) {
  std::unique_lock<std::mutex> hold(g_queueLock);
  for (;;) {
    g_queueReady.wait(hold, [] { return g_queueCount > 0; });
    std::uint32_t message = g_queue[g_queueFirst];
    g_queueFirst = (g_queueFirst + 1) % kQueueCapacity;
    --g_queueCount;
    if (message == stopMessage) return;
  }
}

void PostToWindowOrThread(WindowHandle, ThreadId, std::uint32_t message) {
  std::lock_guard<std::mutex> hold(g_queueLock);
  if (g_queueCount == kQueueCapacity) {
    g_queueFirst = (g_queueFirst + 1) % kQueueCapacity;
    --g_queueCount;
  }
  g_queue[(g_queueFirst + g_queueCount) % kQueueCapacity] = message;
  ++g_queueCount;
  g_queueReady.notify_one();
  Journal("posted");
}

void DestroyWindowHandle(WindowHandle window) {
  if (window) Journal("splash destroyed");
}

void ShowErrorBox(const char16_t* caption, const char16_t* text) {
  if (UserInterfaceSuppressed()) return;
  Journal("box");
  Utf8Writer out;
  out.PutText(caption);
  out.Put(':');
  out.Put(' ');
  out.PutText(text);
  out.Put('\n');
  out.Flush();
}

}  // namespace quillmar
