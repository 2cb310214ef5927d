#include "tools/pe/silent_arguments.h"

#include <algorithm>

#include "resources/resource_ids.h"
#include "platform/text_conversion.h"
#include "platform/utf8_decoder.h"
#include "tools/pe/texts_file.h"

namespace quillmar {

bool AddSilentArgument(const std::string& argument, std::vector<std::u16string>* arguments, std::string* error) {
  std::size_t bad = 0;
  if (argument.empty()) {
    *error = "--silent-when takes a non-empty argument, such as /S";
    return false;
  }
  if (!IsWellFormedUtf8(argument, &bad)) {
    *error = "--silent-when takes UTF-8 text; byte " + std::to_string(bad) + " of its value is not";
    return false;
  }
  if (std::any_of(argument.begin(), argument.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    *error = "--silent-when takes no control characters";
    return false;
  }
  const std::u16string wide = Utf8ToWide(argument);
  if (wide.size() > kMaxSilentArgumentLength) {
    *error = "--silent-when takes an argument of at most " + std::to_string(kMaxSilentArgumentLength) + " UTF-16 units";
    return false;
  }
  if (std::find(arguments->begin(), arguments->end(), wide) != arguments->end()) {
    *error = "--silent-when " + argument + " is given more than once";
    return false;
  }
  arguments->push_back(wide);
  return true;
}

std::vector<std::uint8_t> BuildSilentArgumentsResource(const std::vector<std::u16string>& arguments) {
  std::vector<std::uint8_t> out;
  for (const std::u16string& argument : arguments) {
    for (char16_t unit : argument) {
      out.push_back(static_cast<std::uint8_t>(unit));
      out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

}  // namespace quillmar
