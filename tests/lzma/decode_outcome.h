// One call of the LZMA2 decoder on buffers of exactly the given sizes (so the sanitizer sees
// any access beyond them), and the names of its failure reasons.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lzma/lzma2_decoder.h"

namespace quillmar::test {

inline const char* FailureName(Lzma2Failure failure) {
  switch (failure) {
    case Lzma2Failure::kNone: return "None";
    case Lzma2Failure::kTruncatedInput: return "TruncatedInput";
    case Lzma2Failure::kTrailingBytes: return "TrailingBytes";
    case Lzma2Failure::kBadControl: return "BadControl";
    case Lzma2Failure::kNoDictionaryReset: return "NoDictionaryReset";
    case Lzma2Failure::kNoProperties: return "NoProperties";
    case Lzma2Failure::kBadProperties: return "BadProperties";
    case Lzma2Failure::kOutputFull: return "OutputFull";
    case Lzma2Failure::kBadRangeStart: return "BadRangeStart";
    case Lzma2Failure::kPackedDataShort: return "PackedDataShort";
    case Lzma2Failure::kBadDistance: return "BadDistance";
    case Lzma2Failure::kMatchPastChunk: return "MatchPastChunk";
    case Lzma2Failure::kPackedDataLeft: return "PackedDataLeft";
    case Lzma2Failure::kRangeNotFinished: return "RangeNotFinished";
  }
  return "?";
}

constexpr std::uint64_t kProducedUntouched = 0xDEADBEEFCAFEull;  // what the caller stored
constexpr std::uint8_t kOutputFill = 0xA5;                       // the buffer before the call

struct Outcome {
  bool ok;                           // the result of Lzma2DecodeRawWithReason
  bool plainOk;                      // the result of Lzma2DecodeRaw on the same buffers
  std::uint64_t plainProduced;       // its *produced
  std::uint64_t produced;            // *produced after the call
  std::vector<std::uint8_t> output;  // the whole output buffer after the call
  Lzma2Failure failure;              // the reason given
};

inline Outcome RunLzma2(const std::vector<std::uint8_t>& stream, std::uint64_t capacity) {
  std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[stream.size()]);
  if (!stream.empty()) std::memcpy(input.get(), stream.data(), stream.size());
  std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[capacity]);
  Outcome outcome;
  outcome.plainProduced = kProducedUntouched;
  std::memset(output.get(), kOutputFill, capacity);
  outcome.plainOk = Lzma2DecodeRaw(input.get(), stream.size(), output.get(), capacity, &outcome.plainProduced);
  std::memset(output.get(), kOutputFill, capacity);
  outcome.produced = kProducedUntouched;
  outcome.failure = Lzma2Failure::kNone;
  outcome.ok = Lzma2DecodeRawWithReason(input.get(), stream.size(), output.get(), capacity, &outcome.produced,
                                        &outcome.failure);
  outcome.output.assign(output.get(), output.get() + capacity);
  return outcome;
}

}  // namespace quillmar::test
