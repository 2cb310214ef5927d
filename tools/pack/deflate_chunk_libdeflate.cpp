// libdeflate's near-optimal parsing packs a few percent smaller than zlib. Each chunk starts with
// an empty window (about 0.2 % of size at 1 MiB chunks), and libdeflate always ends its data with
// a final block: that block's BFINAL bit is cleared,
// found together with the data's last bit by walking the block boundaries with zlib's inflate,
// and an empty stored block is put behind it, as a sync flush would.
#include <libdeflate.h>
#include <zlib.h>

#include <memory>

#include "tools/pack/deflate_chunk.h"

namespace quillmar {
namespace {

constexpr int kChunkLevel = 10;  // the fastest of the near-optimal levels; 12 gains about 0.1 %
constexpr int kBestLevel = 12;
constexpr std::uint8_t kEmptyStoredBlockLengths[4] = {0x00, 0x00, 0xFF, 0xFF};  // LEN 0, NLEN ~0
constexpr std::size_t kStoredBlockHeaderBits = 3;  // BFINAL 0, BTYPE 00

struct CompressorDeleter {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// One compressor per thread and level, kept for the thread's life.
libdeflate_compressor* CompressorFor(int level) {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> chunk;
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> best;
  auto& slot = level == kBestLevel ? best : chunk;
  if (!slot) slot.reset(libdeflate_alloc_compressor(level));
  return slot.get();
}

bool Compress(int level, const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out, std::string* error) {
  libdeflate_compressor* compressor = CompressorFor(level);
  if (compressor == nullptr) {
    *error = "libdeflate could not allocate its compressor";
    return false;
  }
  out->resize(libdeflate_deflate_compress_bound(compressor, size));
  const std::size_t written = libdeflate_deflate_compress(compressor, data, size, out->data(), out->size());
  if (written == 0) {
    *error = "libdeflate could not compress the archive";
    return false;
  }
  out->resize(written);
  return true;
}

// Walks the blocks of the raw DEFLATE data `deflate`, which must decode to exactly `size` bytes:
// the bit offset at which its final block begins and the one just behind its last bit.
bool FindFinalBlock(const std::vector<std::uint8_t>& deflate, std::size_t size, std::uint64_t* finalBlockBit,
                    std::uint64_t* endBit) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  std::vector<std::uint8_t> sink(size + 1);
  z.next_in = const_cast<Bytef*>(deflate.data());
  z.avail_in = static_cast<uInt>(deflate.size());
  z.next_out = sink.data();
  z.avail_out = static_cast<uInt>(sink.size());
  // With Z_BLOCK inflate stops between blocks; data_type then holds 128, plus 64 once the block
  // just ended was the final one, plus the bits of the last byte taken that it has not used.
  std::uint64_t blockStart = 0;
  bool finalSeen = false;
  bool ok = false;
  while (true) {
    const uLong before = z.total_in + z.total_out;
    const int status = inflate(&z, Z_BLOCK);
    const std::uint64_t position = static_cast<std::uint64_t>(z.total_in) * 8 - (z.data_type & 63);
    if (status == Z_STREAM_END) {
      ok = finalSeen && z.total_out == size;
      break;
    }
    if (status != Z_OK) break;
    if ((z.data_type & 128) != 0 && !finalSeen) {
      if ((z.data_type & 64) != 0) {
        *finalBlockBit = blockStart;
        *endBit = position;
        finalSeen = true;
      } else {
        blockStart = position;  // the next block's header starts here
      }
    } else if (z.total_in + z.total_out == before) {
      break;
    }
  }
  inflateEnd(&z);
  return ok;
}

}  // namespace

std::string ChunkCompressorName() { return "libdeflate level " + std::to_string(kChunkLevel); }
std::string WholeCompressorName() { return "libdeflate level " + std::to_string(kBestLevel); }

bool CompressChunk(const std::uint8_t* chunk, std::size_t size, bool last, std::vector<std::uint8_t>* out,
                   std::string* error) {
  if (!Compress(kChunkLevel, chunk, size, out, error)) return false;
  if (last) return true;
  std::uint64_t finalBlockBit = 0;
  std::uint64_t endBit = 0;
  if (!FindFinalBlock(*out, size, &finalBlockBit, &endBit) || endBit > 8 * out->size()) {
    *error = "libdeflate's output of a chunk did not decode back to the chunk";
    return false;
  }
  (*out)[finalBlockBit / 8] &= static_cast<std::uint8_t>(~(1u << (finalBlockBit % 8)));
  // Keep the bits up to endBit, then the stored block header's three zero bits and zero bits up
  // to the byte boundary, then its lengths.
  const std::size_t keptBytes = static_cast<std::size_t>((endBit + 7) / 8);
  out->resize(keptBytes);
  if (endBit % 8 != 0) out->back() &= static_cast<std::uint8_t>((1u << (endBit % 8)) - 1);
  out->resize(static_cast<std::size_t>((endBit + kStoredBlockHeaderBits + 7) / 8), 0);
  out->insert(out->end(), kEmptyStoredBlockLengths, kEmptyStoredBlockLengths + 4);
  return true;
}

bool CompressWhole(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out, std::string* error) {
  return Compress(kBestLevel, data, size, out, error);
}

}  // namespace quillmar
