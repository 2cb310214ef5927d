#include "bootstrap/boot_log.h"

#include <vector>

#include "bootstrap/boot_log_lines.h"
#include "platform/decimal_text.h"
#include "platform/file_system.h"
#include "platform/log_stream.h"
#include "platform/process_info.h"
#include "platform/system_limits.h"
#include "platform/temp_directory.h"

namespace quillmar {
namespace {

// The open log, or empty when there is none. Set once, before the worker starts.
LogStream g_bootLog;

// The temporary directory the log was looked for in (empty: none) and the path this run took.
WideString g_logDirectory;
WideString g_logPath;

// The path, terminator included, must fit the MAX_PATH buffer the log is named in.
bool FitsLogBuffer(const WideString& path) { return path.size() + 1 <= kMaxPath; }

constexpr char16_t kPerRunLogPrefix[] = u"quillmar_bootstrap_";
constexpr char16_t kLogSuffix[] = u".log";

// Logs of earlier runs under process-id names that no running bootstrap writes any more go, by
// the rules under which the common log is replaced; this run's own log stays.
void RemoveStalePerRunLogs(const WideString& temp, const WideString& own) {
  std::vector<WideString> names;
  ListDirectory(temp.substr(0, temp.size() - 1), [&names](const DirectoryEntry& entry) {
    if (!entry.isDirectory && IsPerRunLogName(entry.name)) names.push_back(entry.name);
  });
  for (const WideString& name : names) {
    WideString path = temp + name;
    if (path != own && FitsLogBuffer(path)) RemoveEarlierLog(path, IsEarlierBootLog);
  }
}

}  // namespace

bool IsPerRunLogName(const WideString& name) { return IsNumberedName(name, kPerRunLogPrefix, kLogSuffix); }

bool IsEarlierBootLog(const std::string& content) {
  const std::string firstLine = std::string(kBootLogFirstLine) + "\r\n";
  return content.size() <= kLogInspectionLimit && (content.empty() || content.compare(0, firstLine.size(), firstLine) == 0);
}

void OpenBootLog() {
  // A process opens its log once; a test that runs the bootstrap again in one process gets the
  // log of the new run, as a new process would.
  CloseLogStream(g_bootLog);
  g_bootLog = LogStream();
  g_logDirectory.clear();
  WideString temp;
  if (!GetTempDirectory(&temp)) return;
  // Every name is made before a log is opened: between the opening and the first line nothing
  // asks the heap for memory, so a run that fails there still starts its log with that line.
  WideString path = temp + u"quillmar_bootstrap.log";
  WideString own = temp + kPerRunLogPrefix + DecimalText(CurrentProcessId()) + kLogSuffix;
  if (!FitsLogBuffer(path)) return;
  g_logDirectory = temp;
  g_logPath = path;
  if (OpenLogStream(path, IsEarlierBootLog, &g_bootLog) == LogOpenResult::kHeld && FitsLogBuffer(own)) {
    // Another running bootstrap writes the common name: this run keeps a whole log of its own.
    g_logPath = own;
    OpenLogStream(own, IsEarlierBootLog, &g_bootLog);
  }
}

void RemoveStaleBootLogs() {
  if (!g_logDirectory.empty()) RemoveStalePerRunLogs(g_logDirectory, g_logPath);
}

void LogLine(const char* text) {
  if (!g_bootLog) return;
  WriteLogStreamLine(g_bootLog, text);
}

}  // namespace quillmar
