// The Windows rules for turning an argument list into one command line and back, used by the
// POSIX layer so that a program there sees the command line it would see on Windows.
#pragma once

#include <vector>

#include "platform/platform_types.h"

namespace quillmar {

// One argument as the C runtime's parser gives it back: plain when it needs no quotes,
// otherwise in quotes with backslashes doubled before a quotation mark and at the end.
WideString QuoteArgument(const WideString& argument);

// The program name first (quoted when needed), then each argument after one blank.
WideString JoinCommandLine(const std::vector<WideString>& arguments);

// Splits a command line as the C runtime does: the program name runs to the closing quotation
// mark when it begins with one (backslashes are not special in it), otherwise to the first blank
// or tab; then arguments separated by blanks and tabs, where 2n backslashes before a quotation
// mark give n backslashes and toggle quoting, 2n+1 give n backslashes and a literal quotation
// mark, other backslashes are literal, and "" inside quotes is one literal quotation mark.
std::vector<WideString> SplitCommandLine(const WideString& commandLine);


}  // namespace quillmar
