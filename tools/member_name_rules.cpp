#include "tools/member_name_rules.h"

#include <array>
#include <cstdint>

namespace quillmar {
namespace {

// True when `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length;
    std::uint32_t codePoint;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      codePoint = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = codePoint << 6 | (next & 0x3F);
    }
    if (length == 3 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) return false;
    if (length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) return false;
    i += length;
  }
  return true;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// The device names that Windows resolves in every directory. COM and LPT take the digits 0 to 9
// and the superscript digits one, two and three (UTF-8 C2 B9, C2 B2, C2 B3), the same set that
// the bootstrap refuses.
bool IsReservedDeviceName(std::string_view stem) {
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view name : kPlain) {
    if (EqualsIgnoringAsciiCase(stem, name)) return true;
  }
  if (stem.size() < 4) return false;
  const std::string_view head = stem.substr(0, 3);
  if (!EqualsIgnoringAsciiCase(head, "COM") && !EqualsIgnoringAsciiCase(head, "LPT")) return false;
  const std::string_view digit = stem.substr(3);
  if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// Windows looks a device name up on the part before the first dot, trailing blanks removed:
// "con", "CON.txt", "con .log" and "Con..." all name the console.
bool NamesReservedDevice(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  return IsReservedDeviceName(stem);
}

std::string ComponentRefusal(std::string_view component) {
  if (component.empty()) return "it has an empty path component";
  if (component.find_first_not_of(". ") == std::string_view::npos) {
    return "the component \"" + std::string(component) +
           "\" is made only of dots and blanks, which Windows reads as \".\" or \"..\"";
  }
  for (char c : component) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20) return "it holds a control character (code " + std::to_string(byte) + ")";
    if (c == ':') return "it holds ':', which Windows reads as a drive or stream designator";
    if (c == '\\') return "it holds '\\', which Windows reads as a path separator";
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') {
      return std::string("it holds '") + c + "', which Windows file names cannot hold";
    }
  }
  if (component.back() == '.' || component.back() == ' ') {
    return "the component \"" + std::string(component) +
           "\" ends in a dot or blank, which Windows strips from file names";
  }
  if (NamesReservedDevice(component)) {
    return "the component \"" + std::string(component) + "\" is a reserved device name on Windows";
  }
  return {};
}

}  // namespace

std::string MemberNameRefusal(std::string_view name) {
  if (!IsWellFormedUtf8(name)) return "it is not valid UTF-8";
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    const std::string_view component =
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    std::string refusal = ComponentRefusal(component);
    if (!refusal.empty()) return refusal;
    if (slash == std::string_view::npos) return {};
    start = slash + 1;
  }
}

}  // namespace quillmar
