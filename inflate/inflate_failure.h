// Why a DEFLATE decode failed. Both decoders keep a boolean result at their boundary and give
// the reason beside it on request, so tests and the differential fuzzer can tell the causes
// apart. A reason names the first test of the format that failed.
#pragma once

#include <cstdint>

namespace quillmar {

enum class InflateFailure : std::uint8_t {
  kNone,              // the stream decoded
  kTruncatedInput,    // the input ended inside a block header, a stored block's fields or data, a
                      // dynamic header, a code or its extra bits, or before a final block ended;
                      // also when bits that begin no code are followed by the input's end within
                      // kMaxCodeLength bits
  kBadBlockType,      // BTYPE 3, which the format reserves
  kBadStoredLength,   // a stored block whose NLEN is not the ones' complement of its LEN
  kNoLengthToRepeat,  // code-length symbol 16 (repeat the previous length) before any length
  kIncompleteCode,    // kMaxCodeLength bits that begin no code: the space an incomplete code leaves
                      // unused, an empty code, or the fixed distance codes 30 and 31
  kBadSymbol,         // the code of a symbol that never occurs: literal/length 286 or 287, or
                      // distance 30 or 31 in a dynamic block
  kBadDistance,       // a match that reaches back before the start of the output
  kOutputFull,        // no room in the output for the next literal, match or stored block
};

}  // namespace quillmar
