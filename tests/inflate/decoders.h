// The decoders that every stream test runs: the fast one and the bit-serial reference.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "inflate/inflate.h"
#include "inflate/inflate_reference.h"

namespace quillmar::test {

using InflateFunction = bool (*)(const std::uint8_t*, std::uint64_t, std::uint8_t*, std::uint64_t, std::uint64_t*);

struct Decoder {
  const char* name;
  InflateFunction inflate;
};

inline const std::vector<Decoder>& Decoders() {
  static const std::vector<Decoder> kDecoders = {{"InflateRaw", InflateRaw},
                                                 {"InflateRawReference", InflateRawReference}};
  return kDecoders;
}

constexpr std::uint64_t kProducedUntouched = 0xDEADBEEFCAFEull;  // what the caller stored
constexpr std::uint8_t kOutputFill = 0xA5;                       // the buffer before the call

// One call on buffers of exactly the given sizes, so the sanitizer sees any access beyond them.
struct Outcome {
  bool ok;                          // the result
  std::uint64_t produced;           // *produced after the call
  std::vector<std::uint8_t> output; // the whole output buffer after the call
};

inline Outcome RunDecoder(InflateFunction inflate, const std::vector<std::uint8_t>& stream, std::uint64_t capacity) {
  std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[stream.size()]);
  if (!stream.empty()) std::memcpy(input.get(), stream.data(), stream.size());
  std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[capacity]);
  std::memset(output.get(), kOutputFill, capacity);
  Outcome outcome;
  outcome.produced = kProducedUntouched;
  outcome.ok = inflate(input.get(), stream.size(), output.get(), capacity, &outcome.produced);
  outcome.output.assign(output.get(), output.get() + capacity);
  return outcome;
}

}  // namespace quillmar::test
