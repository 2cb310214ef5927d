// Fuzz target: LZMA2 data with a piece index, decoded in pieces on several threads. Whenever
// the pieces decode as the index says, one decode of the whole data must give the same bytes
// and the same Adler-32: the index may only make the decoding faster, never change its result.
// Input: chunkRawSize - 1 (2 bytes, little-endian), the boundary count (1 byte, mod 16), the
// threads (1 byte: 1 + its low 2 bits; its top bit: the x86 filter), the last piece's share - 1 (2 bytes, mod chunkRawSize), then a
// gap of 2 bytes per boundary (the offsets are their running sums), then the LZMA2 data.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "package/lzma2_stream.h"

namespace {

std::uint32_t Read16(const std::uint8_t* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }

void PutLittleEndian64(std::uint8_t* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 6;
  if (size < kHead) return 0;
  const std::uint64_t chunkRawSize = Read16(data) + 1;
  const std::uint32_t boundaries = data[2] % 16;
  const std::uint32_t threads = 1 + data[3] % 4;
  const std::uint16_t filter = (data[3] & 0x80) != 0 ? quillmar::kPackageFilterX86 : quillmar::kPackageFilterNone;
  const std::uint64_t lastShare = 1 + Read16(data + 4) % chunkRawSize;
  if (boundaries == 0 || size < kHead + 2 * boundaries) return 0;
  const std::uint8_t* lzma = data + kHead + 2 * boundaries;
  const std::uint64_t dataLength = size - kHead - 2 * boundaries;

  // The offsets as the package holds them, ascending and inside the data, none at 0.
  std::vector<std::uint8_t> offsets(8 * boundaries);
  std::uint64_t offset = 0;
  for (std::uint32_t i = 0; i < boundaries; ++i) {
    const std::uint32_t gap = Read16(data + kHead + 2 * i);
    if (gap == 0) return 0;
    offset += gap;
    if (offset >= dataLength) return 0;
    PutLittleEndian64(offsets.data() + 8 * i, offset);
  }
  quillmar::PieceIndex index;
  index.chunkRawSize = chunkRawSize;
  index.pieceCount = boundaries + 1;
  index.dataLength = dataLength;
  index.offsets = offsets.data();
  const std::uint64_t rawLength = boundaries * chunkRawSize + lastShare;

  std::vector<std::uint8_t> pieced(rawLength);
  std::uint32_t piecedAdler = 0;
  if (!quillmar::DecodeLzma2Pieces(lzma, index, pieced.data(), rawLength, filter, threads, &piecedAdler)) return 0;

  std::vector<std::uint8_t> whole(rawLength);
  if (quillmar::DecodeLzma2Stream(lzma, dataLength, whole.data(), rawLength, quillmar::PieceFilter{filter, chunkRawSize},
                                  piecedAdler) != quillmar::Lzma2StreamVerdict::kDecoded ||
      whole != pieced) {
    std::abort();
  }
  return 0;
}
