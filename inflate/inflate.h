// The DEFLATE decoder: one raw stream, whole in memory, into a caller-sized buffer.
#pragma once

#include <cstdint>

#include "inflate/inflate_failure.h"

namespace quillmar {

// Decodes the raw DEFLATE stream input[0 .. inputLength) into output[0 .. outputCapacity).
// True when the stream ends with a final block and nothing failed; *produced then holds the
// number of bytes written. False at the first failure, with *produced left as the caller set it.
// Reads nothing outside the input and writes nothing outside the output; no heap allocation.
bool InflateRaw(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                std::uint64_t outputCapacity, std::uint64_t* produced);

// InflateRaw, and why it failed: *failure is kNone after success.
bool InflateRawWithReason(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                          std::uint64_t outputCapacity, std::uint64_t* produced, InflateFailure* failure);

// InflateRaw that also continues the Adler-32 *adler (adler32.h) over the bytes it produces,
// block by block as they are decoded. On true *adler holds the checksum of the whole output;
// on false both *produced and *adler are left as the caller set them.
bool InflateRawWithAdler32(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                           std::uint64_t outputCapacity, std::uint64_t* produced, std::uint32_t* adler);

// Decodes one chunk of a longer raw DEFLATE stream, a chunk that decodes on its own:
// input[0 .. inputLength) into exactly output[0 .. outputCapacity), continuing *adler over it.
// True when its blocks, none of them final, fill the output to its end and the last of them
// ends exactly at the input's end on a byte boundary (as after an empty stored block), so the
// stream's next block begins at the byte after the input; no match may reach before `output`.
// The decoder of the whole stream then produces the same bytes there. False otherwise, with
// *adler left as it was. No heap allocation.
bool InflateRawChunk(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                     std::uint64_t outputCapacity, std::uint32_t* adler);

}  // namespace quillmar
