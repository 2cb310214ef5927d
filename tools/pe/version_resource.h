// The version resource (RT_VERSION, VS_VERSIONINFO): its fixed file information and the strings
// of its StringFileInfo, read and written back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillmar {

// Parses the version numbers "a", "a.b", "a.b.c" or "a.b.c.d" (each 0..65535) into the two
// 32-bit halves of VS_FIXEDFILEINFO (most significant: a << 16 | b). False when `text` is not so.
bool ParseVersionNumbers(const std::string& text, std::uint32_t* mostSignificant, std::uint32_t* leastSignificant);

// Sets `strings` (key, UTF-16 value) in every string table of the version resource `resource`,
// adding the keys it lacks; "FileVersion" and "ProductVersion" also set the fixed file
// information's numbers when they parse as version numbers. False with `error` set when the
// resource is damaged.
bool SetVersionStrings(std::vector<std::uint8_t>* resource, const std::vector<std::pair<std::string, std::u16string>>& strings,
                       std::string* error);

// Removes the strings named `keys` from every string table of the version resource `resource`.
// False with `error` set when the resource is damaged.
bool RemoveVersionStrings(std::vector<std::uint8_t>* resource, const std::vector<std::string>& keys, std::string* error);

// Makes the version resource's language `language` (a LANGID): the string tables' keys (the
// first four hex digits of "080404b0", the code page kept) and the first language of the
// Translation value. False with `error` set when the resource is damaged or has no string table.
bool SetVersionLanguage(std::vector<std::uint8_t>* resource, std::uint16_t language, std::string* error);

// The language of the first string table, from its key; -1 when there is none.
int VersionLanguage(const std::vector<std::uint8_t>& resource);

// The strings of the first string table: (UTF-16 key, UTF-16 value), in order.
bool ReadVersionStrings(const std::vector<std::uint8_t>& resource, std::vector<std::pair<std::u16string, std::u16string>>* strings,
                        std::string* error);

}  // namespace quillmar
