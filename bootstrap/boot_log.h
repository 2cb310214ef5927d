// The boot log: one fixed ASCII line per milestone or failure, in the temporary directory.
#pragma once

#include <string>

namespace quillmar {

// The first line of every log.
constexpr char kBootLogFirstLine[] = "[boot] Quillmar single-file bootstrap start";

// Creates "quillmar_bootstrap.log" in the temporary directory, or empties it when it is a log of
// an earlier run (IsEarlierBootLog), never following a link. When another running bootstrap
// writes that log, this run writes "quillmar_bootstrap_<pid>.log" instead. Without a log (the
// directory is unknown, the path does not fit 260 units, something else stands at the name)
// every LogLine does nothing.
void OpenBootLog();

// Whether `content`, the first bytes of a file at the log's name, is a log of an earlier run,
// which may be replaced: at most kLogInspectionLimit bytes, empty or beginning with the first
// line and its CR LF.
bool IsEarlierBootLog(const std::string& content);

// Writes `text` as one line (CR LF on disk) and flushes; nothing when the log is not open.
void LogLine(const char* text);

}  // namespace quillmar
