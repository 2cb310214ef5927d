#include "platform/command_line.h"

namespace quillmar {
namespace {

bool IsBlankOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

WideString QuoteArgument(const WideString& argument) {
  bool needsQuotes = argument.empty();
  for (char16_t c : argument) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'"') needsQuotes = true;
  }
  if (!needsQuotes) return argument;
  WideString quoted = u"\"";
  size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      quoted.append(backslashes * 2 + 1, u'\\');
    } else {
      quoted.append(backslashes, u'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, u'\\');
  quoted.push_back(u'"');
  return quoted;
}

WideString JoinCommandLine(const std::vector<WideString>& arguments) {
  WideString line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line.push_back(u' ');
    line += QuoteArgument(arguments[i]);
  }
  return line;
}

std::vector<WideString> SplitCommandLine(const WideString& line) {
  std::vector<WideString> arguments;
  size_t i = 0;
  size_t n = line.size();
  // The program name.
  WideString program;
  if (i < n && line[i] == u'"') {
    ++i;
    while (i < n && line[i] != u'"') program.push_back(line[i++]);
    if (i < n) ++i;
  } else {
    while (i < n && !IsBlankOrTab(line[i])) program.push_back(line[i++]);
  }
  arguments.push_back(program);
  for (;;) {
    while (i < n && IsBlankOrTab(line[i])) ++i;
    if (i >= n) break;
    WideString argument;
    bool inQuotes = false;
    while (i < n && (inQuotes || !IsBlankOrTab(line[i]))) {
      if (line[i] == u'\\') {
        size_t backslashes = 0;
        while (i < n && line[i] == u'\\') {
          ++backslashes;
          ++i;
        }
        if (i < n && line[i] == u'"') {
          argument.append(backslashes / 2, u'\\');
          if (backslashes % 2 == 1) {
            argument.push_back(u'"');
            ++i;
          }
        } else {
          argument.append(backslashes, u'\\');
        }
      } else if (line[i] == u'"') {
        if (inQuotes && i + 1 < n && line[i + 1] == u'"') {
          argument.push_back(u'"');
          i += 2;
        } else {
          inQuotes = !inQuotes;
          ++i;
        }
      } else {
        argument.push_back(line[i++]);
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace quillmar
