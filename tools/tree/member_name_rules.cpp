#include "tools/tree/member_name_rules.h"

#include <cstdint>

#include "archive/member_name_check.h"
#include "platform/text_conversion.h"
#include "platform/utf8_decoder.h"

namespace quillmar {
namespace {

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
  // The device names are the bootstrap's own rule, so packer and bootstrap cannot disagree.
  if (CheckMemberName(Utf8ToWide(std::string(component))) == MemberNameVerdict::kReservedDevice) {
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
