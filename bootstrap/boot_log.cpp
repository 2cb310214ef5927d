#include "bootstrap/boot_log.h"

#include "platform/system_limits.h"
#include "platform/temp_directory.h"

namespace quillmar {

LogStream g_bootLog = nullptr;

void OpenBootLog() {
  WideString path;
  if (!GetTempDirectory(&path)) return;
  path += u"quillmar_bootstrap.log";
  // The path, terminator included, must fit the MAX_PATH buffer the log is named in.
  if (path.size() + 1 > kMaxPath) return;
  g_bootLog = OpenLogStream(path);
}

void LogLine(const char* text) {
  if (g_bootLog == nullptr) return;
  WriteLogStreamLine(g_bootLog, text);
}

}  // namespace quillmar
