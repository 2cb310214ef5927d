/*
 * Passes on the LANGID that Windows reports for the user.
 */
#include "platform/user_language.h"

#include <windows.h>

namespace quillmar {

std::uint16_t UserInterfaceLanguage() { return GetUserDefaultUILanguage(); }

}  // namespace quillmar
