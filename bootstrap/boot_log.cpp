#include "bootstrap/boot_log.h"

#include "platform/decimal_text.h"
#include "platform/log_stream.h"
#include "platform/process_info.h"
#include "platform/system_limits.h"
#include "platform/temp_directory.h"

namespace quillmar {
namespace {

// The open log, or null when there is none. Set once, before the worker starts.
LogStream g_bootLog = nullptr;

// The path, terminator included, must fit the MAX_PATH buffer the log is named in.
bool FitsLogBuffer(const WideString& path) { return path.size() + 1 <= kMaxPath; }

}  // namespace

bool IsEarlierBootLog(const std::string& content) {
  const std::string firstLine = std::string(kBootLogFirstLine) + "\r\n";
  return content.size() <= kLogInspectionLimit && (content.empty() || content.compare(0, firstLine.size(), firstLine) == 0);
}

void OpenBootLog() {
  // A process opens its log once; a test that runs the bootstrap again in one process gets the
  // log of the new run, as a new process would.
  CloseLogStream(g_bootLog);
  g_bootLog = nullptr;
  WideString temp;
  if (!GetTempDirectory(&temp)) return;
  WideString path = temp + u"quillmar_bootstrap.log";
  if (!FitsLogBuffer(path)) return;
  if (OpenLogStream(path, IsEarlierBootLog, &g_bootLog) != LogOpenResult::kHeld) return;
  // Another running bootstrap writes the common name: this run keeps a whole log of its own.
  path = temp + u"quillmar_bootstrap_" + DecimalText(CurrentProcessId()) + u".log";
  if (FitsLogBuffer(path)) OpenLogStream(path, IsEarlierBootLog, &g_bootLog);
}

void LogLine(const char* text) {
  if (g_bootLog == nullptr) return;
  WriteLogStreamLine(g_bootLog, text);
}

}  // namespace quillmar
