#include "inflate/inflate.h"

#include "inflate/inflate_reference.h"

namespace quillmar {

bool InflateRaw(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                std::uint64_t outputCapacity, std::uint64_t* produced) {
  return InflateRawReference(input, inputLength, output, outputCapacity, produced);
}

}  // namespace quillmar
