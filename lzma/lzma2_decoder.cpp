#include "lzma/lzma2_decoder.h"

#include <cstring>

#include "lzma/lzma_constants.h"
#include "lzma/lzma_decoder.h"

// The chunk layer. Format notes:
// - The first chunk resets the dictionary (control 0x01, or an LZMA chunk from 0xE0 on); a
//   dictionary reset also asks for new properties, so the next LZMA chunk after one carries
//   them (from 0xC0 on). From 0xA0 on an LZMA chunk resets the state.
// - Each LZMA chunk is a range code of its own, which must end exactly at its packed size,
//   with its code at 0, once exactly its unpacked size is decoded; a match never runs on into
//   the next chunk. The model (state, distances, probabilities) and the position go on from
//   chunk to chunk until a reset; uncompressed chunks add to the dictionary and the position.
// - The position that selects contexts counts the bytes since the last dictionary reset.
// - Sizes are checked against the input and the output as soon as a chunk's header is read,
//   so the symbol decoder needs no test of the output's end.

namespace quillmar {
namespace {

// What one call works on; local to the call.
struct Lzma2Stream {
  const std::uint8_t* in;           // next input byte
  const std::uint8_t* inEnd;        // one past the last input byte
  std::uint8_t* outStart;           // first byte of the caller's buffer
  std::uint8_t* out;                // next byte to write
  std::uint8_t* outEnd;             // one past the last byte that may be written
  std::uint8_t* dictionaryStart;    // where the last dictionary reset was; null before the first
  bool needProperties;              // no properties since the last dictionary reset
  bool piece;                       // a piece of a longer stream: it ends at a chunk boundary
                                    // with the output full, without the end marker
  LzmaDecoder lzma;                 // the LZMA model
};

// The bytes left in the input and in the output.
inline std::uint64_t InputLeft(const Lzma2Stream& s) { return static_cast<std::uint64_t>(s.inEnd - s.in); }
inline std::uint64_t OutputLeft(const Lzma2Stream& s) { return static_cast<std::uint64_t>(s.outEnd - s.out); }

// An uncompressed chunk: its 16-bit size minus one, then the bytes, copied.
Lzma2Failure CopyUncompressedChunk(Lzma2Stream& s) {
  if (InputLeft(s) < 2) return Lzma2Failure::kTruncatedInput;
  std::uint32_t size = (static_cast<std::uint32_t>(s.in[0]) << 8 | s.in[1]) + 1;
  s.in += 2;
  if (size > OutputLeft(s)) return Lzma2Failure::kOutputFull;
  if (size > InputLeft(s)) return Lzma2Failure::kTruncatedInput;
  std::memcpy(s.out, s.in, size);
  s.in += size;
  s.out += size;
  return Lzma2Failure::kNone;
}

// An LZMA chunk after its control byte: sizes, properties when the control says so, then the
// packed bytes through the symbol decoder.
Lzma2Failure DecodeLzmaChunkOf(Lzma2Stream& s, std::uint8_t control) {
  bool newProperties = control >= kControlLzmaNewProperties;
  std::uint64_t headerSize = newProperties ? 5 : 4;
  if (InputLeft(s) < headerSize) return Lzma2Failure::kTruncatedInput;
  std::uint32_t unpacked = ((static_cast<std::uint32_t>(control & 0x1F) << 16) |
                            static_cast<std::uint32_t>(s.in[0]) << 8 | s.in[1]) + 1;
  std::uint32_t packed = (static_cast<std::uint32_t>(s.in[2]) << 8 | s.in[3]) + 1;
  if (newProperties) {
    LzmaProperties properties;
    if (!DecodeLzmaProperties(s.in[4], &properties)) return Lzma2Failure::kBadProperties;
    ResetLzmaDecoder(s.lzma, properties);
    s.needProperties = false;
  } else if (s.needProperties) {
    return Lzma2Failure::kNoProperties;
  } else if (control >= kControlLzmaStateReset) {
    ResetLzmaDecoder(s.lzma, s.lzma.properties);
  }
  s.in += headerSize;
  if (unpacked > OutputLeft(s)) return Lzma2Failure::kOutputFull;
  if (packed > InputLeft(s)) return Lzma2Failure::kTruncatedInput;
  Lzma2Failure failure = DecodeLzmaChunk(s.lzma, s.in, packed, s.dictionaryStart, s.out, unpacked);
  if (failure != Lzma2Failure::kNone) return failure;
  s.in += packed;
  s.out += unpacked;
  return Lzma2Failure::kNone;
}

// The chunks up to the end marker; kNone when the stream ended right there (a piece: when the
// input ends between two chunks with the output full).
Lzma2Failure DecodeChunks(Lzma2Stream& s) {
  for (;;) {
    if (s.in == s.inEnd) return s.piece && s.out == s.outEnd ? Lzma2Failure::kNone : Lzma2Failure::kTruncatedInput;
    if (s.piece && s.out == s.outEnd) return Lzma2Failure::kOutputFull;
    std::uint8_t control = *s.in++;
    if (control == kControlEnd) {
      return s.in == s.inEnd && !s.piece ? Lzma2Failure::kNone : Lzma2Failure::kTrailingBytes;
    }
    if (control > kControlUncompressed && control < kControlLzma) return Lzma2Failure::kBadControl;
    if (control == kControlUncompressedReset || control >= kControlLzmaDictionaryReset) {
      s.dictionaryStart = s.out;
      s.needProperties = true;
    } else if (s.dictionaryStart == nullptr) {
      return Lzma2Failure::kNoDictionaryReset;
    }
    Lzma2Failure failure = control >= kControlLzma ? DecodeLzmaChunkOf(s, control) : CopyUncompressedChunk(s);
    if (failure != Lzma2Failure::kNone) return failure;
  }
}

// A stream over input[0 .. inputLength) into output[0 .. outputCapacity), before its first chunk.
void StartStream(Lzma2Stream& s, const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                 std::uint64_t outputCapacity, bool piece) {
  s.in = input;
  s.inEnd = input + inputLength;
  s.outStart = output;
  s.out = output;
  s.outEnd = output + outputCapacity;
  s.dictionaryStart = nullptr;
  s.needProperties = true;
  s.piece = piece;
}

}  // namespace

bool Lzma2DecodeRawWithReason(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                              std::uint64_t outputCapacity, std::uint64_t* produced, Lzma2Failure* failure) {
  Lzma2Stream s;
  StartStream(s, input, inputLength, output, outputCapacity, false);
  *failure = DecodeChunks(s);
  if (*failure != Lzma2Failure::kNone) return false;
  *produced = static_cast<std::uint64_t>(s.out - s.outStart);
  return true;
}

bool Lzma2DecodeRaw(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                    std::uint64_t outputCapacity, std::uint64_t* produced) {
  Lzma2Failure failure;
  return Lzma2DecodeRawWithReason(input, inputLength, output, outputCapacity, produced, &failure);
}

bool Lzma2DecodeRawPiece(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                         std::uint64_t outputSize) {
  Lzma2Stream s;
  StartStream(s, input, inputLength, output, outputSize, true);
  return DecodeChunks(s) == Lzma2Failure::kNone;
}

}  // namespace quillmar
