// Letter case as Windows file systems compare names: each UTF-16 unit upper-cased by its
// Unicode simple uppercase mapping (one unit to one unit; no \u00DF to SS, no locale rules). The
// one table of the project: the packer's name rules and the POSIX stand-in for the system's
// case-insensitive comparison (text_case.h) both fold with it.
#pragma once

namespace quillmar {

// The simple uppercase of the UTF-16 unit `unit`; `unit` itself when it has none.
char16_t SimpleUppercase(char16_t unit);

}  // namespace quillmar
