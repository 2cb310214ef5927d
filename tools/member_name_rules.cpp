/*
 * Decides whether an archive member name can be used as a path on Windows, and says why not.
 * MemberNameRefusal checks the whole name as UTF-8, then passes each part between slashes to
 * ComponentRefusal and returns the first reason found. An empty string means the name is accepted.
 */
#include "tools/member_name_rules.h"

#include <cstdint>

#include "archive/member_name_check.h"
#include "archive/path_operations.h"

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
      // Leads 0xC0 and 0xC1 could only begin overlong forms and are left out above, so two-byte
      // sequences need no range check later.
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
      // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      codePoint = codePoint << 6 | (next & 0x3F);
    }
    // E0 80 80 decodes to 0 and is refused as overlong; ED A0 80 decodes to 0xD800, a surrogate.
    if (length == 3 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) return false;
    if (length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) return false;
    i += length;
  }
  return true;
}

// The order matters: the empty check must come before back(), and a component such as ".." gets
// its own message before the trailing-dot rule would catch it.
std::string ComponentRefusal(std::string_view component) {
  if (component.empty()) return "it has an empty path component";
  if (component.find_first_not_of(". ") == std::string_view::npos) {
    return "the component \"" + std::string(component) +
           "\" is made only of dots and blanks, which Windows reads as \".\" or \"..\"";
  }
  for (char c : component) {
    // Where char is signed, bytes of multi-byte characters are negative and would pass for control
    // characters without this cast.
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
  // The device names are the bootstrap's own rule, so packer and bootstrap cannot disagree.
  if (CheckMemberName(Utf8ToWide(std::string(component))) == MemberNameVerdict::kReservedDevice) {
    return "the component \"" + std::string(component) + "\" is a reserved device name on Windows";
  }
  return {};
}

}  // namespace

std::string MemberNameRefusal(std::string_view name) {
  // Done first, so the conversion to wide characters in ComponentRefusal gets well-formed text.
  if (!IsWellFormedUtf8(name)) return "it is not valid UTF-8";
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    const std::string_view component =
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // A leading slash, a trailing slash, "a//b" and an empty name all yield an empty component and
    // are refused.
    std::string refusal = ComponentRefusal(component);
    if (!refusal.empty()) return refusal;
    if (slash == std::string_view::npos) return {};
    start = slash + 1;
  }
}

}  // namespace quillmar
