// The boot log: one fixed ASCII line per milestone or failure, in the temporary directory.
#pragma once

#include <string>

#include "bootstrap/boot_log_lines.h"
#include "platform/platform_types.h"

namespace quillmar {

// Creates "quillmar_bootstrap.log" in the temporary directory, or empties it when it is a log of
// an earlier run (IsEarlierBootLog), never following a link. When another running bootstrap
// writes that log, this run writes "quillmar_bootstrap_<pid>.log" instead. Without a log (the
// directory is unknown, the path does not fit 260 units, something else stands at the name)
// every LogLine does nothing.
void OpenBootLog();

// Removes every "quillmar_bootstrap_<pid>.log" in the log's directory, but this run's own, that
// is a log of an earlier run and that no running bootstrap writes (RemoveEarlierLog: a plain
// file with one name, never through a link), so such logs do not pile up. Called once, after
// the first line.
void RemoveStaleBootLogs();

// Whether `name` is a per-run log's: "quillmar_bootstrap_", 1 to 10 decimal digits, ".log".
bool IsPerRunLogName(const WideString& name);

// Whether `content`, the first bytes of a file at the log's name, is a log of an earlier run,
// which may be replaced: at most kLogInspectionLimit bytes, empty or beginning with the first
// line and its CR LF.
bool IsEarlierBootLog(const std::string& content);

// Writes `text` as one line (CR LF on disk) and flushes; nothing when the log is not open.
// Requests no memory: the line goes out from storage of the call's own.
void LogLine(const char* text);

}  // namespace quillmar
