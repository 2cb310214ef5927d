// The bootstrap's own arguments, cut from its raw command line and handed on verbatim.
#pragma once

#include <cstddef>

#include "platform/platform_types.h"

namespace quillmar {

// The raw command line without its program name and the blanks after it. A line that begins
// with a quotation mark ends its program name at the next quotation mark; otherwise the name
// ends at the first blank (U+0020; a tab does not count). Nothing else is touched.
WideString ArgumentTailOf(const WideString& commandLine);

// Where ArgumentTailOf's tail begins in line[0 .. length): `length` when the tail is empty.
// Needs no heap.
std::size_t ArgumentTailStart(const char16_t* line, std::size_t length);

// ArgumentTailOf the process's own command line.
WideString GetArgumentTail();

// A quotation mark, the installer path, a quotation mark and, when the tail is not empty, one
// blank and the tail.
WideString BuildInstallerCommandLine(const WideString& installerPath, const WideString& tail);

}  // namespace quillmar
