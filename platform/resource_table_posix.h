// POSIX stand-in for module resources: RT_RCDATA entries that a program links into itself or
// that a test installs. Not used on Windows, where the resources live in the module.
#pragma once

#include <cstdint>

namespace quillmar {

// Makes RT_RCDATA resource `id` hold `data[0 .. size)`; a null `data` with size 0 and
// `present` false removes it. The bytes are not copied and must outlive every lookup.
void SetDataResourceForTesting(int id, const std::uint8_t* data, std::uint32_t size, bool present);

}  // namespace quillmar
