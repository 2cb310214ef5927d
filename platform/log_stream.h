// The file behind the boot log. It is opened so that it never follows a link and never empties
// a file that is not a log of an earlier run; a log that another running process writes is left
// to it.
#pragma once

#include <string>

#include "platform/platform_types.h"

namespace quillmar {

using LogStream = Handle<struct LogStreamKind>;  // the open log file; empty when not open

enum class LogOpenResult {
  kOpened,   // this run writes the file
  kHeld,     // another running process writes a log there
  kRefused,  // something else is there (a link, a directory, a file that is no earlier log), or no file can be made
};

// The most of an existing file that is read to decide whether it is an earlier log.
constexpr size_t kLogInspectionLimit = 4096;

// Opens `path` for this run's log. A new file is created (Windows: CreateFileW with CREATE_NEW,
// FILE_FLAG_OPEN_REPARSE_POINT, shared for reading only, so that a second writer is refused; POSIX:
// O_CREAT | O_EXCL | O_NOFOLLOW and an exclusive flock). An existing file is opened without
// following a link and taken only when it is a plain file with a single name that nobody else
// holds and `isEarlierLog` accepts its first kLogInspectionLimit + 1 bytes; it is then emptied.
LogOpenResult OpenLogStream(const WideString& path, bool (*isEarlierLog)(const std::string& content),
                            LogStream* stream);

// Removes the file at `path` when it is a log of an earlier run that nobody writes any more: it
// is opened as OpenLogStream opens an existing file (never through a link; a plain file with a
// single name that nobody else holds and whose first bytes `isEarlierLog` accepts) and deleted
// as that open file (Windows: CreateFileW with DELETE access, shared for reading only, then the
// delete disposition on that handle; POSIX: the flock held while the name, found to lead to the
// very file examined, is unlinked). True when it was removed.
bool RemoveEarlierLog(const WideString& path, bool (*isEarlierLog)(const std::string& content));

// Closes the log file; nothing when it is not open.
void CloseLogStream(LogStream stream);

// Writes `text` and CR LF at once (Windows: WriteFile; POSIX: write); nothing is buffered, so
// the file is complete at every moment. The text is written as it is, never used as a format.
// No memory is requested: the line is put together in storage of the call's own.
void WriteLogStreamLine(LogStream stream, const char* text);

// One line as the write calls take it: the text with its CR LF in `buffer` when it fits (one
// write, as every line the bootstrap writes does), else the text in place and the CR LF apart.
struct LogLineBytes {
  struct Part {
    const char* data;  // bytes to write
    size_t size;       // how many
  };
  char buffer[256];    // text and CR LF of a line that fits
  Part parts[2];       // the writes, in order
  int partCount;       // 1 or 2
};

inline void ComposeLogLine(const char* text, LogLineBytes* out) {
  LogLineBytes& line = *out;
  size_t length = 0;
  while (text[length] != '\0') ++length;
  if (length + 2 <= sizeof(line.buffer)) {
    for (size_t i = 0; i < length; ++i) line.buffer[i] = text[i];
    line.buffer[length] = '\r';
    line.buffer[length + 1] = '\n';
    line.parts[0] = {line.buffer, length + 2};
    line.partCount = 1;
  } else {
    line.parts[0] = {text, length};
    line.parts[1] = {"\r\n", 2};
    line.partCount = 2;
  }
}

}  // namespace quillmar
