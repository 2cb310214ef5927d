// A publisher's texts for one language (--texts LANG=FILE) and the texts resource that carries
// every set into the setup.
//
// The file is UTF-8, one "key = value" a line (tools/pe/key_value_file.h: a leading byte-order
// mark is skipped, blanks and tabs around key and value are dropped, empty lines and lines that
// begin with '#' are skipped). Keys: caption, splash_title, splash_status, unpack_failure, launch_failure (with
// "{code}" where the system's error code goes), font (a font face of at most 31 characters). A
// key left out keeps the built-in text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "texts/user_texts.h"

namespace quillmar {

// The longest text a set may hold, in UTF-16 units, and the longest font face (LF_FACESIZE
// less its terminator).
constexpr std::size_t kMaxUserTextLength = 1000;
constexpr std::size_t kMaxFontFaceLength = 31;

// The name of each key in a texts file, indexed by UserTextKey.
extern const char* const kUserTextKeyNames[kUserTextCount];

// One language's texts; an empty text is one the file left out.
struct TextSet {
  std::uint16_t language = 0;                // the Windows LANGID the set is for
  std::u16string texts[kUserTextCount];      // indexed by UserTextKey
};

// A language as the packer takes it: a name such as "en-US", "zh-CN" or "de" (a primary
// language alone: any of its regions), in any letter case, or a LANGID of four hex digits
// ("0409"). False when it is neither.
bool ParseLanguage(const std::string& text, std::uint16_t* language);

// The name ParseLanguage knows `language` by ("en-US", "de", "zh-Hant"); empty when it knows none.
std::string LanguageTag(std::uint16_t language);

// Reads the texts file `bytes` into `set->texts`. False with `error` saying which line is wrong
// and why: bytes that are not UTF-8, a line without " = ", an unknown key, a key given twice, an
// empty value, control characters, a text too long, a launch_failure without "{code}".
bool ParseTextsFile(const std::vector<std::uint8_t>& bytes, TextSet* set, std::string* error);

// Reads `--texts LANG=FILE`'s file for its language. False with `error` naming the file.
bool ReadTextsFile(const std::filesystem::path& file, std::uint16_t language, TextSet* set, std::string* error);

// The texts resource (texts/texts_resource.h) holding `sets` in their order, the first as the
// fallback.
std::vector<std::uint8_t> BuildTextsResource(const std::vector<TextSet>& sets);

}  // namespace quillmar
