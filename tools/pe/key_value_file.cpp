#include "tools/pe/key_value_file.h"

#include <cstdio>

#include "platform/utf8_decoder.h"

namespace quillmar {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

}  // namespace

std::string LinePrefix(std::size_t lineNumber) { return "line " + std::to_string(lineNumber) + ": "; }

bool ReadKeyValueLines(const std::vector<std::uint8_t>& bytes, std::vector<KeyValueLine>* lines, std::string* error) {
  lines->clear();
  std::string content(bytes.begin(), bytes.end());
  std::size_t bad = 0;
  if (!IsWellFormedUtf8(content, &bad)) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < bad; ++i) line += content[i] == '\n' ? 1 : 0;
    char byte[8];
    std::snprintf(byte, sizeof(byte), "\\x%02x", static_cast<unsigned char>(content[bad]));
    *error = LinePrefix(line) + "not UTF-8 (byte " + byte + " at offset " + std::to_string(bad) +
             "); save the file as UTF-8";
    return false;
  }
  if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);

  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start <= content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string::npos) {
      *error = LinePrefix(lineNumber) + "not \"key = value\": " + trimmed;
      return false;
    }
    lines->push_back({lineNumber, Trimmed(trimmed.substr(0, equals)), Trimmed(trimmed.substr(equals + 1))});
  }
  return true;
}

}  // namespace quillmar
