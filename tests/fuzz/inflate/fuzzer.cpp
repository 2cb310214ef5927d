// Differential fuzz target for the DEFLATE decoder. The first two bytes of an input choose the
// output capacity (little-endian, times 2); the rest is the raw stream. The fast decoder must
// agree with the bit-serial reference on everything: the result, the failure reason, *produced
// and every byte of the output buffer. zlib is the outside control: a stream that it decodes completely into
// the same room must decode to the same bytes here; a stream accepted here that zlib refuses
// must be one of the kinds this decoder tolerates on purpose.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "inflate/inflate.h"
#include "inflate/reference/inflate_reference.h"
#include "tests/inflate/zlib_support.h"

namespace {

constexpr std::uint64_t kUntouched = 0x5A5A5A5A5A5A5A5Aull;

void Check(bool condition) {
  if (!condition) std::abort();
}

// zlib refuses these code sets, which the decoder builds and uses by its own rules
// (over-subscribed and incomplete codes, HLIT and HDIST up to 31, repeats cut at the total).
bool IsToleratedZlibRefusal(const char* message) {
  static const char* const kTolerated[] = {"invalid code lengths set", "too many length or distance symbols",
                                           "invalid literal/lengths set", "invalid distances set",
                                           "invalid bit length repeat"};
  for (const char* tolerated : kTolerated) {
    if (std::strcmp(message, tolerated) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t capacity = 2 * (static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8);
  // The stream in a buffer of its own exact size, so any read beyond it is caught.
  std::size_t length = size - 2;
  std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[length]);
  if (length != 0) std::memcpy(input.get(), data + 2, length);

  std::unique_ptr<std::uint8_t[]> fast(new std::uint8_t[capacity]);
  std::unique_ptr<std::uint8_t[]> reference(new std::uint8_t[capacity]);
  std::memset(fast.get(), 0xA5, capacity);
  std::memset(reference.get(), 0xA5, capacity);
  std::uint64_t fastProduced = kUntouched;
  std::uint64_t referenceProduced = kUntouched;
  quillmar::InflateFailure fastFailure = quillmar::InflateFailure::kNone;
  quillmar::InflateFailure referenceFailure = quillmar::InflateFailure::kNone;
  bool fastOk = quillmar::InflateRawWithReason(input.get(), length, fast.get(), capacity, &fastProduced, &fastFailure);
  bool referenceOk = quillmar::InflateRawReferenceWithReason(input.get(), length, reference.get(), capacity,
                                                             &referenceProduced, &referenceFailure);
  Check(fastOk == referenceOk);
  Check(fastFailure == referenceFailure);
  Check(fastOk == (fastFailure == quillmar::InflateFailure::kNone));
  Check(fastProduced == referenceProduced);
  Check(std::memcmp(fast.get(), reference.get(), capacity) == 0);
  if (referenceOk) {
    Check(referenceProduced <= capacity);
  } else {
    Check(referenceProduced == kUntouched);
  }

  std::unique_ptr<std::uint8_t[]> control(new std::uint8_t[capacity + 1]);
  std::size_t controlProduced = 0;
  const char* message = nullptr;
  bool controlOk = quillmar::test::ZlibInflate(input.get(), length, control.get(), capacity, &controlProduced, &message);
  if (controlOk) {
    Check(referenceOk);
    Check(referenceProduced == controlProduced);
    Check(std::memcmp(reference.get(), control.get(), controlProduced) == 0);
  } else if (referenceOk) {
    Check(IsToleratedZlibRefusal(message));
  }
  return 0;
}
