#include "platform/log_stream.h"

#include <cstdio>

namespace quillmar {

LogStream OpenLogStream(const WideString& path) {
  return _wfopen(reinterpret_cast<const wchar_t*>(path.c_str()), L"w");
}

void WriteLogStreamLine(LogStream stream, const char* text) {
  FILE* file = static_cast<FILE*>(stream);
  std::fprintf(file, "%s\n", text);
  std::fflush(file);
}

}  // namespace quillmar
