// The zlib framing (RFC 1950) around a package's DEFLATE data: the 2-byte header, the Adler-32
// trailer, and what the bootstrap makes of a whole stream.
#pragma once

#include <cstdint>

#include "package/package_format.h"

namespace quillmar {

// The zlib header bytes CMF and FLG as RFC 1950 defines them for a stream the bootstrap can
// decode: compression method 8 (DEFLATE), a window of at most 32 KiB (CINFO at most 7),
// CMF * 256 + FLG a multiple of 31 (FCHECK), and no preset dictionary (FDICT 0).
bool ZlibHeaderAcceptable(std::uint8_t cmf, std::uint8_t flg);

// What the bootstrap makes of a package's zlib stream, each refusal told apart.
enum class ZlibStreamVerdict {
  kDecoded,            // header acceptable, data decoded to exactly rawLength bytes, Adler-32 equal
  kTooShort,           // fewer than the 6 bytes of framing
  kBadHeader,          // not DEFLATE, a window above 32 KiB, or CMF * 256 + FLG no multiple of 31
  kPresetDictionary,   // FDICT set: the stream needs a dictionary the package does not carry
  kDamagedData,        // the DEFLATE data do not decode, or need more room than rawLength
  kShortOfRawLength,   // the DEFLATE data decode to fewer than rawLength bytes
  kChecksumMismatch,   // the decoded bytes' Adler-32 differs from the trailer
};

// Decodes the zlib stream stream[0 .. length) into output[0 .. rawLength) and says how it went
// (kDecoded, or the first test that failed). The trailer is taken as the stream's last 4
// bytes, so nothing may follow it. `output` may be null when rawLength is 0.
ZlibStreamVerdict DecodeZlibStream(const std::uint8_t* stream, std::uint32_t length, std::uint8_t* output,
                                   std::uint32_t rawLength);

// The Adler-32 trailer of the zlib stream stream[0 .. length), length at least 6: its last 4
// bytes, big-endian.
std::uint32_t ReadZlibTrailer(const std::uint8_t* stream, std::uint32_t length);

}  // namespace quillmar
