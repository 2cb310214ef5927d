#include "bootstrap/argument_tail.h"

#include "platform/process_info.h"

namespace quillmar {

WideString ArgumentTailOf(const WideString& line) {
  return line.substr(ArgumentTailStart(line.data(), line.size()));
}

std::size_t ArgumentTailStart(const char16_t* line, std::size_t n) {
  std::size_t start = n;
  if (n > 0 && line[0] == u'"') {
    for (std::size_t close = 1; close < n; ++close) {
      if (line[close] == u'"') {
        start = close + 1;
        break;
      }
    }
  } else {
    for (std::size_t blank = 0; blank < n; ++blank) {
      if (line[blank] == u' ') {
        start = blank;
        break;
      }
    }
  }
  while (start < n && line[start] == u' ') ++start;
  return start;
}

WideString GetArgumentTail() {
  return ArgumentTailOf(RawCommandLine());
}

WideString BuildInstallerCommandLine(const WideString& installerPath, const WideString& tail) {
  WideString line = u"\"" + installerPath + u"\"";
  if (!tail.empty()) line += u" " + tail;
  return line;
}

}  // namespace quillmar
