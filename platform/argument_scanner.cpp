/*
 * Reads a command line without allocating. StartArgumentScan steps over the program name, then
 * each successful NextArgument call unquotes one argument into the caller's buffer and moves the
 * scanner past it. The scanner only points at the line, which must outlive the scan.
 */
#include "platform/argument_scanner.h"

namespace quillmar {
namespace {

bool IsBlankOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

ArgumentScanner StartArgumentScan(const char16_t* line, std::size_t length) {
  std::size_t i = 0;
  if (i < length && line[i] == u'"') {
    ++i;
    while (i < length && line[i] != u'"') ++i;
    if (i < length) ++i;
  } else {
    while (i < length && !IsBlankOrTab(line[i])) ++i;
  }
  return ArgumentScanner{line, length, i};
}

bool NextArgument(ArgumentScanner* scanner, char16_t* buffer, std::size_t capacity, std::size_t* argumentLength) {
  const char16_t* line = scanner->line;
  const std::size_t n = scanner->length;
  std::size_t i = scanner->at;
  while (i < n && IsBlankOrTab(line[i])) ++i;
  scanner->at = i;
  if (i >= n) return false;
  std::size_t count = 0;
  auto put = [&](char16_t unit) {
    // Units beyond the capacity are counted but not stored, so a null buffer with capacity 0
    // measures the argument.
    if (count < capacity) buffer[count] = unit;
    ++count;
  };
  bool inQuotes = false;
  std::size_t backslashes = 0;  // a run of backslashes not written yet: what follows decides
  for (; i < n && (inQuotes || !IsBlankOrTab(line[i])); ++i) {
    const char16_t unit = line[i];
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    if (unit != u'"') {
      for (; backslashes > 0; --backslashes) put(u'\\');
      put(unit);
      continue;
    }
    // Before a quotation mark, 2n backslashes give n; 2n+1 give n and a literal quotation mark.
    const bool literal = backslashes % 2 == 1;
    // With three backslashes, 3 / 2 = 1 is written and the odd one makes the mark literal.
    for (backslashes /= 2; backslashes > 0; --backslashes) put(u'\\');
    if (literal) {
      put(u'"');
    } else if (inQuotes && i + 1 < n && line[i + 1] == u'"') {
      put(u'"');
      ++i;
    } else {
      inQuotes = !inQuotes;
    }
  }
  // No quotation mark followed this run, so it is not halved.
  for (; backslashes > 0; --backslashes) put(u'\\');
  scanner->at = i;
  *argumentLength = count;
  return true;
}

}  // namespace quillmar
