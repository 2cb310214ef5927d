/*
 * Keeps the reported UI language in one atomic, so it can be set while another thread reads it.
 */
#include "platform/user_language.h"
#include "platform/user_language_posix.h"

#include <atomic>

namespace quillmar {
namespace {

std::atomic<std::uint16_t> g_userInterfaceLanguage{0x0804};

}  // namespace

std::uint16_t UserInterfaceLanguage() { return g_userInterfaceLanguage.load(); }

void SetUserInterfaceLanguageForTesting(std::uint16_t language) { g_userInterfaceLanguage.store(language); }

}  // namespace quillmar
