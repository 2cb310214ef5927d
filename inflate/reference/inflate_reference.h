// The bit-serial DEFLATE decoder: one bit and one canonical-code step at a time. It is the
// plain statement of what InflateRaw does; the fast decoder must give the same result, and the
// same failure reason, on every input.
#pragma once

#include <cstdint>

#include "inflate/inflate_failure.h"

namespace quillmar {

// Same contract as InflateRaw (inflate/inflate.h).
bool InflateRawReference(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                         std::uint64_t outputCapacity, std::uint64_t* produced);

// Same contract as InflateRawWithReason.
bool InflateRawReferenceWithReason(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                                   std::uint64_t outputCapacity, std::uint64_t* produced, InflateFailure* failure);

}  // namespace quillmar
