#include "tools/tree/name_display.h"

#include <cstdint>

#include "platform/utf8_decoder.h"

namespace quillmar {
namespace {

void AppendEscapedBytes(std::string_view bytes, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    *out += "\\x";
    *out += kHex[byte >> 4];
    *out += kHex[byte & 0x0F];
  }
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The name with the escapes described in name_display.h; '\' escaped only when asked.
std::string Display(std::string_view name, bool escapeBackslash) {
  std::string out;
  out.reserve(name.size());
  std::size_t position = 0;
  while (position < name.size()) {
    const std::size_t start = position;
    const char32_t c = DecodeUtf8Sequence(name, &position);
    const std::string_view sequence = name.substr(start, position - start);
    if (c == kMalformedUtf8 || IsControl(c)) {
      AppendEscapedBytes(sequence, &out);
    } else if (c == U'\\' && escapeBackslash) {
      out += "\\\\";
    } else {
      out += sequence;
    }
  }
  return out;
}

}  // namespace

std::string DisplayName(std::string_view name) { return Display(name, true); }

std::string DisplayPath(std::string_view path) { return Display(path, false); }

std::string QuotedName(std::string_view name) {
  std::string quoted(1, '"');
  quoted += DisplayName(name);
  quoted += '"';
  return quoted;
}

}  // namespace quillmar
