// Which names of a runtime tree the bootstrap can unpack faithfully on Windows.
#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// Why the member name `name` (UTF-8, components separated by '/', no trailing '/') cannot be
// unpacked as it is on Windows; empty when it can. Refused: malformed UTF-8; an empty component;
// a component that Windows would turn into "." or ".." or alter (only dots and blanks, or a
// trailing dot or blank, which Windows strips); ':' (drive or stream designator); the characters
// < > " | ? * \ and the control characters 0-31; a reserved device name (CON, PRN, AUX, NUL,
// COM0-9, LPT0-9, also with the superscript digits 1 2 3, CONIN$, CONOUT$), with or without an
// extension or trailing dots and blanks.
std::string MemberNameRefusal(std::string_view name);

}  // namespace quillmar
