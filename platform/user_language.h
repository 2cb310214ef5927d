// The language the user reads the system in.
#pragma once

#include <cstdint>

namespace quillmar {

// GetUserDefaultUILanguage: the user's UI language as a LANGID (primary language in the low 10
// bits, sublanguage above). POSIX: what SetUserInterfaceLanguageForTesting set (see
// user_language_posix.h), 0x0804 (Chinese, PRC) by default.
std::uint16_t UserInterfaceLanguage();

}  // namespace quillmar
