// Differential fuzz target for the LZMA2 decoder. The first two bytes of an input choose the
// output capacity (little-endian, times 2); the rest is the raw LZMA2 stream. liblzma's raw
// decoder, with a dictionary at least as large as the output, is the control: a stream that one
// of them decodes the other must decode too, to the same bytes, and both must refuse the rest.
// Where the two differ on purpose the control is normalised first:
// - liblzma stops at the end marker and leaves what follows unread; here the end marker must be
//   the input's last byte, so the control succeeds only when it used every input byte.
// - A chunk whose range code starts with 0x00 FF FF FF FF (a code equal to the whole range, which
//   no encoder writes) is refused here at once; liblzma decodes on and may reach the end.
// Besides: *produced is left alone on failure, the boolean entry gives the same result, and
// nothing outside the exact-size input and output buffers is touched (the sanitizers see it).
#include <lzma.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "lzma/lzma2_decoder.h"

namespace {

constexpr std::uint64_t kUntouched = 0x5A5A5A5A5A5A5A5Aull;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Whether an LZMA chunk of the stream begins its range code with 0x00 FF FF FF FF. Only asked
// about a stream that liblzma decoded to its end marker, so every chunk header is whole.
bool HasAllOnesRangeStart(const std::uint8_t* in, std::size_t length) {
  std::size_t at = 0;
  while (at < length && in[at] != 0x00) {
    std::uint8_t control = in[at];
    if (control < 0x80) {  // uncompressed: size minus one, then the bytes
      if (at + 3 > length) return false;
      at += 3 + ((static_cast<std::size_t>(in[at + 1]) << 8 | in[at + 2]) + 1);
      continue;
    }
    std::size_t header = control >= 0xC0 ? 6 : 5;
    if (at + header > length) return false;
    std::size_t packed = (static_cast<std::size_t>(in[at + 3]) << 8 | in[at + 4]) + 1;
    const std::uint8_t* code = in + at + header;
    if (at + header + 5 <= length && code[0] == 0x00 && code[1] == 0xFF && code[2] == 0xFF && code[3] == 0xFF &&
        code[4] == 0xFF) {
      return true;
    }
    at += header + packed;
  }
  return false;
}

// liblzma's raw LZMA2 decoder into `capacity` + 1 bytes of room: true when it reached the end
// marker with every input byte used and at most `capacity` bytes written.
bool ControlDecode(const std::uint8_t* in, std::size_t length, std::uint8_t* out, std::size_t capacity,
                   std::size_t* produced) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  options.dict_size = capacity < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : static_cast<std::uint32_t>(capacity);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  Check(lzma_raw_decoder(&strm, filters) == LZMA_OK);
  strm.next_in = in;
  strm.avail_in = length;
  strm.next_out = out;
  strm.avail_out = capacity + 1;
  lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  *produced = capacity + 1 - strm.avail_out;
  bool ok = ret == LZMA_STREAM_END && strm.avail_in == 0 && *produced <= capacity;
  lzma_end(&strm);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t capacity = 2 * (static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8);
  // The stream and the output in buffers of their own exact sizes, so any access beyond is caught.
  std::size_t length = size - 2;
  std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[length]);
  if (length != 0) std::memcpy(input.get(), data + 2, length);
  std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[capacity]);

  std::uint64_t produced = kUntouched;
  quillmar::Lzma2Failure failure = quillmar::Lzma2Failure::kNone;
  bool ok = quillmar::Lzma2DecodeRawWithReason(input.get(), length, output.get(), capacity, &produced, &failure);
  Check(ok == (failure == quillmar::Lzma2Failure::kNone));
  if (ok) {
    Check(produced <= capacity);
  } else {
    Check(produced == kUntouched);
  }
  std::uint64_t plainProduced = kUntouched;
  std::unique_ptr<std::uint8_t[]> plainOutput(new std::uint8_t[capacity]);
  Check(quillmar::Lzma2DecodeRaw(input.get(), length, plainOutput.get(), capacity, &plainProduced) == ok);
  Check(plainProduced == produced);

  std::unique_ptr<std::uint8_t[]> control(new std::uint8_t[capacity + 1]);
  std::size_t controlProduced = 0;
  bool controlOk = ControlDecode(input.get(), length, control.get(), capacity, &controlProduced);
  if (controlOk && !ok && failure == quillmar::Lzma2Failure::kBadRangeStart) {
    Check(HasAllOnesRangeStart(input.get(), length));
    return 0;
  }
  Check(controlOk == ok);
  if (ok) {
    Check(produced == controlProduced);
    Check(std::memcmp(output.get(), control.get(), controlProduced) == 0);
    Check(std::memcmp(plainOutput.get(), control.get(), controlProduced) == 0);
  }
  return 0;
}
