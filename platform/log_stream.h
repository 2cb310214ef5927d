// The buffered text stream behind the boot log.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

using LogStream = void*;  // a runtime-library FILE*; null when not open

// Windows: _wfopen(path, L"w"): create or truncate, text mode. POSIX: fopen(path, "w").
LogStream OpenLogStream(const WideString& path);

// Writes `text` and one line end, CR LF on disk, then flushes. Windows: the text and "\n" (fputs,
// fputc) in text mode; POSIX: fprintf("%s\r\n"). The text is only ever an argument, never a format.
void WriteLogStreamLine(LogStream stream, const char* text);

}  // namespace quillmar
