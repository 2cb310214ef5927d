/*
 * Cuts the program name off the raw command line and puts the installer's quoted path in its
 * place, leaving the remaining text unparsed and unrequoted.
 */
#include "bootstrap/argument_tail.h"

#include "platform/process_info.h"

namespace quillmar {

WideString ArgumentTailOf(const WideString& line) {
  size_t n = line.size();
  size_t start;
  if (n > 0 && line[0] == u'"') {
    if (n <= 1) return WideString();
    size_t close = line.find(u'"', 1);
    if (close == WideString::npos) return WideString();
    start = close + 1;
  } else {
    if (n == 0) return WideString();
    size_t blank = line.find(u' ');
    if (blank == WideString::npos) return WideString();
    start = blank;
  }
  while (start < n && line[start] == u' ') ++start;
  // `start` may equal n, for which substr gives an empty string. The line `"a b" /S` closes at 4,
  // moves start from 5 to 6 and returns `/S`.
  return line.substr(start);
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
