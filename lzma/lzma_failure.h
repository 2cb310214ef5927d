// Why an LZMA2 decode failed. The decoder keeps a boolean result at its boundary and gives the
// reason beside it on request, so the tests and the differential fuzzer can tell the causes
// apart. A reason names the first test of the format that failed.
#pragma once

#include <cstdint>

namespace quillmar {

enum class Lzma2Failure : std::uint8_t {
  kNone,                   // the stream decoded
  kTruncatedInput,         // the input ended before the end marker: inside a chunk's header, before
                           // the end of an uncompressed chunk's data or of an LZMA chunk's packed size
  kTrailingBytes,          // bytes follow the end marker
  kBadControl,             // a control byte 0x03..0x7F
  kNoDictionaryReset,      // the first chunk does not reset the dictionary
  kNoProperties,           // an LZMA chunk without new properties since the last dictionary reset
  kBadProperties,          // a properties byte of 225 or more, or with lc + lp above 4
  kOutputFull,             // a chunk's unpacked size does not fit into the room left in the output
  kBadRangeStart,          // an LZMA chunk's range code does not begin with a 0 byte, or begins
                           // with the code 0xFFFFFFFF, which no encoder gives
  kPackedDataShort,        // the chunk's symbols need more bytes than its packed size
  kBadDistance,            // a match, a repeated match or a short repeat reaching back before the
                           // last dictionary reset; also the end-of-payload marker
  kMatchPastChunk,         // a match longer than what is left of the chunk's unpacked size
  kPackedDataLeft,         // the chunk's unpacked size was reached before its packed bytes were used
  kRangeNotFinished,       // at the chunk's end the range decoder's code is not 0
};

}  // namespace quillmar
