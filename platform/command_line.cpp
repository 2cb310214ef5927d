/*
 * Converts between an argument list and one command line. Joining quotes arguments where needed;
 * splitting takes the program name itself and leaves the rest to ArgumentScanner. The doubling
 * done when quoting is what the scanner halves again.
 */
#include "platform/command_line.h"

#include "platform/argument_scanner.h"

namespace quillmar {

WideString QuoteArgument(const WideString& argument) {
  // Without quotes an empty argument would vanish among the blanks.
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
      // In a\"b one backslash is pending, so three are written: two for itself, one to escape the
      // mark.
      quoted.append(backslashes * 2 + 1, u'\\');
    } else {
      quoted.append(backslashes, u'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  // The closing mark comes next; an undoubled odd run would escape it.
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
  ArgumentScanner scanner = StartArgumentScan(line.data(), line.size());
  // The program name: backslashes and quotes inside it are not special.
  size_t programStart = !line.empty() && line[0] == u'"' ? 1 : 0;
  size_t programEnd = scanner.at;
  // The scan stops after the closing mark, so it is dropped; programEnd > 1 keeps a lone opening
  // mark from counting as it.
  if (programStart == 1 && programEnd > 1 && line[programEnd - 1] == u'"') --programEnd;
  arguments.push_back(line.substr(programStart, programEnd - programStart));
  for (;;) {
    // Measured first, then read into its own string.
    ArgumentScanner measure = scanner;
    size_t length = 0;
    if (!NextArgument(&measure, nullptr, 0, &length)) break;
    WideString argument(length, u'\0');
    NextArgument(&scanner, argument.data(), length, &length);
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace quillmar
