#include "inflate/reference/inflate_reference.h"

#include <cstring>

#include "inflate/reference/bit_reader.h"
#include "inflate/deflate_constants.h"
#include "inflate/reference/huffman.h"

namespace quillmar {
namespace {

// Everything one call works on; local to the call, so the decoder is reentrant.
struct InflateState {
  BitReader reader;                             // the compressed input
  std::uint8_t* output;                         // first byte of the caller's buffer
  std::uint64_t outputCapacity;                 // bytes that may be written
  std::uint64_t outputPosition;                 // bytes written so far = index of the next one
  HuffmanTable literalLength;                   // built at the start of each Huffman-coded block
  HuffmanTable distance;                        // built at the start of each Huffman-coded block
  HuffmanTable codeLength;                      // built for each dynamic block
  std::uint8_t codeLengthLengths[kCodeLengthSymbolCount];  // one per code-length symbol
  std::uint8_t codeLengths[kMaxCodeLengthList];  // literal/length lengths, then distance lengths
  InflateFailure failure;                       // why the decode failed, once it has
};

// The one way out on failure: records why and gives false.
bool Fail(InflateState& s, InflateFailure reason) {
  s.failure = reason;
  return false;
}

// Why DecodeSymbol failed.
InflateFailure SymbolFailure(std::int32_t result) {
  return result == kSymbolInputEnd ? InflateFailure::kTruncatedInput : InflateFailure::kIncompleteCode;
}

// Stored block: after the header, skip to a byte boundary; LEN and its ones' complement NLEN
// follow as little-endian 16-bit values, then LEN bytes of data.
bool InflateStored(InflateState& s) {
  AlignToByte(s.reader);
  std::int32_t lenLow = ReadBits(s.reader, 8);
  std::int32_t lenHigh = ReadBits(s.reader, 8);
  std::int32_t nlenLow = ReadBits(s.reader, 8);
  std::int32_t nlenHigh = ReadBits(s.reader, 8);
  if (lenLow < 0 || lenHigh < 0 || nlenLow < 0 || nlenHigh < 0) return Fail(s, InflateFailure::kTruncatedInput);
  std::uint64_t len = static_cast<std::uint64_t>(lenLow + 256 * lenHigh);
  std::uint64_t nlen = static_cast<std::uint64_t>(nlenLow + 256 * nlenHigh);
  if (nlen != (len ^ 0xFFFFu)) return Fail(s, InflateFailure::kBadStoredLength);
  if (len > s.outputCapacity - s.outputPosition) return Fail(s, InflateFailure::kOutputFull);
  if (len > s.reader.inputLength - s.reader.position) return Fail(s, InflateFailure::kTruncatedInput);
  if (len != 0) std::memcpy(s.output + s.outputPosition, s.reader.input + s.reader.position, len);
  s.outputPosition += len;
  s.reader.position += len;
  return true;
}

// Dynamic header: HLIT, HDIST, HCLEN, the code-length code, then the literal/length and
// distance code lengths as one run-length coded sequence.
bool ReadDynamicTables(InflateState& s) {
  std::int32_t hlit = ReadBits(s.reader, kHlitBits);
  std::int32_t hdist = ReadBits(s.reader, kHdistBits);
  std::int32_t hclen = ReadBits(s.reader, kHclenBits);
  if (hlit < 0 || hdist < 0 || hclen < 0) return Fail(s, InflateFailure::kTruncatedInput);

  for (std::uint8_t& length : s.codeLengthLengths) length = 0;
  for (std::int32_t j = 0; j < hclen + kMinCodeLengthCodes; ++j) {
    std::int32_t v = ReadBits(s.reader, kCodeLengthCodeLengthBits);
    if (v < 0) return Fail(s, InflateFailure::kTruncatedInput);
    s.codeLengthLengths[kCodeLengthOrder[j]] = static_cast<std::uint8_t>(v);
  }
  BuildHuffmanTable(s.codeLength, s.codeLengthLengths, kCodeLengthSymbolCount);

  for (std::uint8_t& length : s.codeLengths) length = 0;
  const std::int32_t literalLengthCount = hlit + kMinLiteralLengthCodes;
  std::int32_t total = literalLengthCount + hdist + kMinDistanceCodes;  // at most kMaxCodeLengthList
  std::int32_t i = 0;
  while (i < total) {
    std::int32_t symbol = DecodeSymbol(s.reader, s.codeLength);
    if (symbol < 0) return Fail(s, SymbolFailure(symbol));
    if (symbol < 16) {
      s.codeLengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    std::int32_t times = 0;
    if (symbol == 16) {
      std::int32_t r = ReadBits(s.reader, 2);
      if (r < 0) return Fail(s, InflateFailure::kTruncatedInput);
      if (i == 0) return Fail(s, InflateFailure::kNoLengthToRepeat);
      repeated = s.codeLengths[i - 1];
      times = 3 + r;
    } else if (symbol == 17) {
      std::int32_t r = ReadBits(s.reader, 3);
      if (r < 0) return Fail(s, InflateFailure::kTruncatedInput);
      times = 3 + r;
    } else if (symbol == 18) {
      std::int32_t r = ReadBits(s.reader, 7);
      if (r < 0) return Fail(s, InflateFailure::kTruncatedInput);
      times = 11 + r;
    } else {
      return Fail(s, InflateFailure::kBadSymbol);  // a 19-symbol code gives no other symbol
    }
    // A run that passes the total is cut there: the list is then complete.
    for (; times > 0 && i < total; --times) s.codeLengths[i++] = repeated;
  }
  BuildHuffmanTable(s.literalLength, s.codeLengths, literalLengthCount);
  BuildHuffmanTable(s.distance, s.codeLengths + literalLengthCount, total - literalLengthCount);
  return true;
}

// Literals and matches until the end-of-block symbol.
bool InflateCodes(InflateState& s) {
  for (;;) {
    std::int32_t symbol = DecodeSymbol(s.reader, s.literalLength);
    if (symbol < 0) return Fail(s, SymbolFailure(symbol));
    if (symbol < 256) {
      if (s.outputPosition >= s.outputCapacity) return Fail(s, InflateFailure::kOutputFull);
      s.output[s.outputPosition++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    if (symbol == kEndOfBlock) return true;
    if (symbol > kLastLengthSymbol) return Fail(s, InflateFailure::kBadSymbol);  // 286 and 287 have no length

    std::int32_t extra = ReadBits(s.reader, kLengthExtraBits[symbol - kFirstLengthSymbol]);
    if (extra < 0) return Fail(s, InflateFailure::kTruncatedInput);
    std::uint64_t length = static_cast<std::uint64_t>(kLengthBase[symbol - kFirstLengthSymbol] + extra);

    std::int32_t distanceSymbol = DecodeSymbol(s.reader, s.distance);
    if (distanceSymbol < 0) return Fail(s, SymbolFailure(distanceSymbol));
    if (distanceSymbol >= kDistanceSymbolCount) return Fail(s, InflateFailure::kBadSymbol);
    std::int32_t distanceExtra = ReadBits(s.reader, kDistanceExtraBits[distanceSymbol]);
    if (distanceExtra < 0) return Fail(s, InflateFailure::kTruncatedInput);
    std::uint64_t distance = static_cast<std::uint64_t>(kDistanceBase[distanceSymbol] + distanceExtra);

    // The history is everything this call produced, so a distance may reach the first byte.
    if (distance > s.outputPosition) return Fail(s, InflateFailure::kBadDistance);
    if (length > s.outputCapacity - s.outputPosition) return Fail(s, InflateFailure::kOutputFull);
    // Byte by byte in increasing order: when distance < length the copy reads bytes it has
    // just written, which repeats the last `distance` bytes.
    std::uint8_t* to = s.output + s.outputPosition;
    const std::uint8_t* from = to - distance;
    for (std::uint64_t k = 0; k < length; ++k) to[k] = from[k];
    s.outputPosition += length;
  }
}

}  // namespace

bool InflateRawReferenceWithReason(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                                   std::uint64_t outputCapacity, std::uint64_t* produced, InflateFailure* failure) {
  InflateState s;
  s.reader = MakeBitReader(input, inputLength);
  s.output = output;
  s.outputCapacity = outputCapacity;
  s.outputPosition = 0;
  s.failure = InflateFailure::kNone;
  for (;;) {
    std::int32_t final = ReadBits(s.reader, 1);
    std::int32_t type = ReadBits(s.reader, 2);
    bool ok = false;
    if (final < 0 || type < 0) {
      Fail(s, InflateFailure::kTruncatedInput);
    } else if (type == 0) {
      ok = InflateStored(s);
    } else if (type == 1) {
      BuildFixedTables(s.literalLength, s.distance);
      ok = InflateCodes(s);
    } else if (type == 2) {
      ok = ReadDynamicTables(s) && InflateCodes(s);
    } else {
      Fail(s, InflateFailure::kBadBlockType);
    }
    if (!ok) {
      *failure = s.failure;
      return false;
    }
    if (final == 1) {
      *produced = s.outputPosition;
      *failure = InflateFailure::kNone;
      return true;
    }
  }
}

bool InflateRawReference(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                         std::uint64_t outputCapacity, std::uint64_t* produced) {
  InflateFailure failure;
  return InflateRawReferenceWithReason(input, inputLength, output, outputCapacity, produced, &failure);
}

}  // namespace quillmar
