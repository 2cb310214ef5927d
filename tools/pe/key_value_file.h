// The publisher's small text files of "key = value" lines (--texts and --theme), split into
// their lines by one set of rules.
//
// The file is UTF-8 (a leading byte-order mark is skipped); lines end with LF or CR LF; blanks
// and tabs around key and value are dropped; empty lines and lines that begin with '#' are
// skipped; every other line holds a '=' (the first one splits key from value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmar {

// One "key = value" line of such a file.
struct KeyValueLine {
  std::size_t lineNumber;  // 1 for the file's first line
  std::string key;         // before the first '=', without blanks around it
  std::string value;       // after it, without blanks around it; may be empty
};

// The lines of `bytes` that are not skipped, in order. False with `error` saying which line is
// wrong and why ("line 3: ..."): bytes that are not UTF-8, a line without '='.
bool ReadKeyValueLines(const std::vector<std::uint8_t>& bytes, std::vector<KeyValueLine>* lines, std::string* error);

// "line N: ", the start of every message about line N.
std::string LinePrefix(std::size_t lineNumber);

}  // namespace quillmar
