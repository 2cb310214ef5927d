#include "platform/log_stream.h"

#include <cstdio>

#include "platform/posix_path.h"

namespace quillmar {

LogStream OpenLogStream(const WideString& path) {
  return std::fopen(ToNativePath(path).c_str(), "w");
}

void WriteLogStreamLine(LogStream stream, const char* text) {
  FILE* file = static_cast<FILE*>(stream);
  std::fprintf(file, "%s\r\n", text);
  std::fflush(file);
}

}  // namespace quillmar
