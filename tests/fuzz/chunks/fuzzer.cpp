// Fuzz target: DEFLATE data with a chunk index, decoded in chunks on several threads. Whenever
// the chunks decode as the index says, one decode of the whole data must give the same bytes
// and the same Adler-32: the index may only make the decoding faster, never change its result.
// Input: chunkRawSize - 1 (2 bytes, little-endian), the boundary count (1 byte, mod 16), the
// threads (1 byte, 1 + mod 4), the last chunk's share - 1 (2 bytes, mod chunkRawSize), then a
// gap of 2 bytes per boundary (the offsets are their running sums), then the DEFLATE data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "package/chunk_decoding.h"
#include "inflate/adler32.h"
#include "inflate/inflate.h"

namespace {

std::uint32_t Read16(const std::uint8_t* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }

void PutLittleEndian32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 6;
  if (size < kHead) return 0;
  const std::uint32_t chunkRawSize = Read16(data) + 1;
  const std::uint32_t boundaries = data[2] % 16;
  const std::uint32_t threads = 1 + data[3] % 4;
  const std::uint32_t lastShare = 1 + Read16(data + 4) % chunkRawSize;
  if (boundaries == 0 || size < kHead + 2 * boundaries) return 0;
  const std::uint8_t* deflate = data + kHead + 2 * boundaries;
  const std::uint32_t deflateLength = static_cast<std::uint32_t>(size - kHead - 2 * boundaries);

  // The offsets as the package holds them, ascending and inside the data, none at 0.
  std::vector<std::uint8_t> offsets(4 * boundaries);
  std::uint32_t offset = 0;
  for (std::uint32_t i = 0; i < boundaries; ++i) {
    const std::uint32_t gap = Read16(data + kHead + 2 * i);
    if (gap == 0) return 0;
    offset += gap;
    if (offset >= deflateLength) return 0;
    PutLittleEndian32(offsets.data() + 4 * i, offset);
  }
  quillmar::ChunkIndex index;
  index.chunkRawSize = chunkRawSize;
  index.chunkCount = boundaries + 1;
  index.deflateLength = deflateLength;
  index.offsets = offsets.data();
  const std::uint32_t rawLength = boundaries * chunkRawSize + lastShare;

  std::vector<std::uint8_t> chunked(rawLength);
  std::uint32_t chunkedAdler = 0;
  if (!quillmar::DecodeChunks(deflate, index, chunked.data(), rawLength, threads, &chunkedAdler)) return 0;

  std::vector<std::uint8_t> whole(rawLength);
  std::uint64_t produced = 0;
  std::uint32_t wholeAdler = quillmar::kAdler32Start;
  if (!quillmar::InflateRawWithAdler32(deflate, deflateLength, whole.data(), rawLength, &produced, &wholeAdler) ||
      produced != rawLength || whole != chunked || wholeAdler != chunkedAdler) {
    std::abort();
  }
  return 0;
}
