#include "platform/log_stream.h"

#include <cstdio>

namespace quillmar {

LogStream OpenLogStream(const WideString& path) {
  return _wfopen(reinterpret_cast<const wchar_t*>(path.c_str()), L"w");
}

void WriteLogStreamLine(LogStream stream, const char* text) {
  FILE* file = static_cast<FILE*>(stream);
  // The text and a line end, as fprintf("%s\n") writes them, without the formatter.
  std::fputs(text, file);
  std::fputc('\n', file);
  std::fflush(file);
}

}  // namespace quillmar
