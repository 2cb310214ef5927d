// Whether the file at the root of the runtime tree is a program the bootstrap can start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmar {

// Why `image` cannot be the installer, as a clause ("it is a DLL, ..."); empty when it is a
// Windows executable (a PE image marked executable, not a DLL) for x64 or x86 with a Windows GUI
// or console subsystem, which CreateProcessW starts on 64-bit Windows.
std::string InstallerImageRefusal(const std::vector<std::uint8_t>& image);

}  // namespace quillmar
