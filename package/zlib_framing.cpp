#include "package/zlib_framing.h"

#include "inflate/adler32.h"
#include "inflate/inflate.h"
#include "package/byte_order.h"

namespace quillmar {
namespace {

constexpr std::uint32_t kZlibMethodDeflate = 8;  // CM, the low 4 bits of CMF
constexpr std::uint32_t kZlibMaxWindowInfo = 7;  // CINFO, the high 4 bits of CMF: window 2^(CINFO + 8)
constexpr std::uint32_t kZlibPresetDictionary = 0x20;  // FDICT, bit 5 of FLG
constexpr std::uint32_t kZlibCheckDivisor = 31;  // FCHECK makes CMF * 256 + FLG a multiple of it

// Everything of an acceptable header but the preset dictionary flag: DEFLATE, a window of at
// most 32 KiB and a sound FCHECK.
bool ZlibHeaderFramedWell(std::uint8_t cmf, std::uint8_t flg) {
  return (cmf & 0x0F) == kZlibMethodDeflate && (cmf >> 4) <= kZlibMaxWindowInfo &&
         (static_cast<std::uint32_t>(cmf) * 256 + flg) % kZlibCheckDivisor == 0;
}

}  // namespace

bool ZlibHeaderAcceptable(std::uint8_t cmf, std::uint8_t flg) {
  return ZlibHeaderFramedWell(cmf, flg) && (flg & kZlibPresetDictionary) == 0;
}

ZlibStreamVerdict DecodeZlibStream(const std::uint8_t* stream, std::uint32_t length, std::uint8_t* output,
                                   std::uint32_t rawLength) {
  if (length < kZlibFramingSize) return ZlibStreamVerdict::kTooShort;
  if (!ZlibHeaderAcceptable(stream[0], stream[1])) {
    return ZlibHeaderFramedWell(stream[0], stream[1]) ? ZlibStreamVerdict::kPresetDictionary
                                                      : ZlibStreamVerdict::kBadHeader;
  }
  std::uint64_t produced = 0;
  std::uint32_t adler = kAdler32Start;
  if (!InflateRawWithAdler32(stream + kZlibHeaderSize, length - kZlibFramingSize, output, rawLength, &produced, &adler)) {
    return ZlibStreamVerdict::kDamagedData;
  }
  if (produced != rawLength) return ZlibStreamVerdict::kShortOfRawLength;
  if (adler != ReadZlibTrailer(stream, length)) return ZlibStreamVerdict::kChecksumMismatch;
  return ZlibStreamVerdict::kDecoded;
}

std::uint32_t ReadZlibTrailer(const std::uint8_t* stream, std::uint32_t length) {
  return ReadBigEndian32(stream + length - kZlibTrailerSize);
}

}  // namespace quillmar
