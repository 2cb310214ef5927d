// The arguments that make a setup's run silent (--silent-when ARG), as the setup carries them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmar {

// Checks one --silent-when value (UTF-8) and adds it to `arguments` as UTF-16. False with
// `error` set when it is empty, not UTF-8, holds a control character, is longer than
// kMaxSilentArgumentLength units or is given twice.
bool AddSilentArgument(const std::string& argument, std::vector<std::u16string>* arguments, std::string* error);

// The resource RT_RCDATA 103 (resources/resource_ids.h): each argument NUL-terminated, then an
// empty string.
std::vector<std::uint8_t> BuildSilentArgumentsResource(const std::vector<std::u16string>& arguments);

}  // namespace quillmar
