#include "package/chunk_decoding.h"

#include <utility>

#include "inflate/inflate.h"
#include "package/piece_decoding.h"

namespace quillmar {
namespace {

// One chunk: each but the last on its own into exactly its share, ending where the next one
// begins; the last with the final block, into exactly the rest.
bool DecodeChunk(const void* context, std::uint64_t piece, std::uint8_t* output, std::uint64_t size, std::uint32_t* adler) {
  const auto& [deflate, index] = *static_cast<const std::pair<const std::uint8_t*, const ChunkIndex*>*>(context);
  const std::uint32_t chunk = static_cast<std::uint32_t>(piece);
  const std::uint32_t start = ChunkStart(*index, chunk);
  const std::uint32_t end = ChunkEnd(*index, chunk);
  if (chunk + 1 < index->chunkCount) return InflateRawChunk(deflate + start, end - start, output, size, adler);
  std::uint64_t produced = 0;
  return InflateRawWithAdler32(deflate + start, end - start, output, size, &produced, adler) && produced == size;
}

}  // namespace

bool DecodeChunks(const std::uint8_t* deflate, const ChunkIndex& index, std::uint8_t* output, std::uint32_t rawLength,
                  std::uint32_t threads, std::uint32_t* adler) {
  const std::pair<const std::uint8_t*, const ChunkIndex*> context{deflate, &index};
  PieceSet pieces;
  pieces.count = index.chunkCount;
  pieces.rawSize = index.chunkRawSize;
  pieces.rawLength = rawLength;
  pieces.decode = DecodeChunk;
  pieces.context = &context;
  return DecodePieces(pieces, output, threads, adler);
}

}  // namespace quillmar
