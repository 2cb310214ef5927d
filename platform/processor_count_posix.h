// Test hook of the POSIX layer: the processor count that ProcessorCount reports, so a whole run
// can be made with any number of writer threads. 0 asks the system again. Not present on Windows.
#pragma once

#include <cstdint>

namespace quillmar {

void SetProcessorCountForTesting(std::uint32_t processors);

}  // namespace quillmar
