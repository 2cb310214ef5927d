// The decoders that every stream test runs: the fast one and the bit-serial reference.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "inflate/inflate.h"
#include "inflate/reference/inflate_reference.h"

namespace quillmar::test {

using InflateFunction = bool (*)(const std::uint8_t*, std::uint64_t, std::uint8_t*, std::uint64_t, std::uint64_t*);
using InflateWithReasonFunction = bool (*)(const std::uint8_t*, std::uint64_t, std::uint8_t*, std::uint64_t,
                                           std::uint64_t*, InflateFailure*);

struct Decoder {
  const char* name;
  InflateFunction inflate;                      // the boolean interface
  InflateWithReasonFunction inflateWithReason;  // the same decoder, with the failure reason
};

inline const std::vector<Decoder>& Decoders() {
  static const std::vector<Decoder> kDecoders = {{"InflateRaw", InflateRaw, InflateRawWithReason},
                                                 {"InflateRawReference", InflateRawReference,
                                                  InflateRawReferenceWithReason}};
  return kDecoders;
}

inline const char* FailureName(InflateFailure failure) {
  switch (failure) {
    case InflateFailure::kNone: return "None";
    case InflateFailure::kTruncatedInput: return "TruncatedInput";
    case InflateFailure::kBadBlockType: return "BadBlockType";
    case InflateFailure::kBadStoredLength: return "BadStoredLength";
    case InflateFailure::kNoLengthToRepeat: return "NoLengthToRepeat";
    case InflateFailure::kIncompleteCode: return "IncompleteCode";
    case InflateFailure::kBadSymbol: return "BadSymbol";
    case InflateFailure::kBadDistance: return "BadDistance";
    case InflateFailure::kOutputFull: return "OutputFull";
  }
  return "?";
}

constexpr std::uint64_t kProducedUntouched = 0xDEADBEEFCAFEull;  // what the caller stored
constexpr std::uint8_t kOutputFill = 0xA5;                       // the buffer before the call

// One call on buffers of exactly the given sizes, so the sanitizer sees any access beyond them.
struct Outcome {
  bool ok;                          // the result
  std::uint64_t produced;           // *produced after the call
  std::vector<std::uint8_t> output; // the whole output buffer after the call
  InflateFailure failure;           // the reason, when the call gave one
};

inline Outcome RunDecoder(InflateFunction inflate, InflateWithReasonFunction inflateWithReason,
                          const std::vector<std::uint8_t>& stream, std::uint64_t capacity) {
  std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[stream.size()]);
  if (!stream.empty()) std::memcpy(input.get(), stream.data(), stream.size());
  std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[capacity]);
  std::memset(output.get(), kOutputFill, capacity);
  Outcome outcome;
  outcome.produced = kProducedUntouched;
  outcome.failure = InflateFailure::kNone;
  if (inflateWithReason != nullptr) {
    outcome.ok = inflateWithReason(input.get(), stream.size(), output.get(), capacity, &outcome.produced,
                                   &outcome.failure);
  } else {
    outcome.ok = inflate(input.get(), stream.size(), output.get(), capacity, &outcome.produced);
  }
  outcome.output.assign(output.get(), output.get() + capacity);
  return outcome;
}

// Through the boolean interface; `failure` stays kNone.
inline Outcome RunDecoder(InflateFunction inflate, const std::vector<std::uint8_t>& stream, std::uint64_t capacity) {
  return RunDecoder(inflate, nullptr, stream, capacity);
}

// Through the interface with the reason.
inline Outcome RunDecoderWithReason(const Decoder& decoder, const std::vector<std::uint8_t>& stream,
                                    std::uint64_t capacity) {
  return RunDecoder(nullptr, decoder.inflateWithReason, stream, capacity);
}

}  // namespace quillmar::test
