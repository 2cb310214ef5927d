// Test hook of the POSIX layer: the UI language that UserInterfaceLanguage reports.
#pragma once

#include <cstdint>

namespace quillmar {

void SetUserInterfaceLanguageForTesting(std::uint16_t language);

}  // namespace quillmar
