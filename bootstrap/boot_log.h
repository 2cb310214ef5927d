// The boot log: one fixed ASCII line per milestone or failure, in the temporary directory.
#pragma once

#include "platform/log_stream.h"

namespace quillmar {

// The open log, or null when it could not be opened. Set once, before the worker starts.
extern LogStream g_bootLog;

// Creates (or empties) "quillmar_bootstrap.log" in the temporary directory and keeps the stream
// in g_bootLog; null when the directory is unknown, the path does not fit 260 units, or the
// file cannot be opened.
void OpenBootLog();

// Writes `text` as one line (CR LF on disk) and flushes; nothing when the log is not open.
void LogLine(const char* text);

}  // namespace quillmar
