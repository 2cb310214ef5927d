#include "package/chunk_decoding.h"

#include <atomic>
#include <vector>

#include "inflate/adler32.h"
#include "inflate/inflate.h"
#include "platform/thread_crew.h"

namespace quillmar {
namespace {

// What the decoding threads share. Each takes the next chunk nobody has taken; a chunk that
// does not decode as the index says stops the others after their current chunk.
struct ChunkDecoding {
  const std::uint8_t* deflate;
  const ChunkIndex* index;
  std::uint8_t* output;
  std::uint32_t rawLength;
  std::uint32_t* adlers;  // per chunk, each begun at kAdler32Start
  std::atomic<std::uint32_t> next{0};
  std::atomic<bool> failed{false};
};

// Makes the pages of output[0 .. size), which the decoder is about to fill, present with one
// write each, so the page faults are taken here, one thread to a range, before the decoder
// runs: several threads faulting fresh pages in while they decode are far slower under Wine
// (bench/README.md).
void TouchPages(std::uint8_t* output, std::uint64_t size) {
  constexpr std::uint64_t kPageSize = 4096;
  for (std::uint64_t offset = 0; offset < size; offset += kPageSize) output[offset] = 0;
}

bool DecodeChunk(ChunkDecoding& decoding, std::uint32_t chunk) {
  const ChunkIndex& index = *decoding.index;
  const std::uint32_t start = ChunkStart(index, chunk);
  const std::uint32_t end = ChunkEnd(index, chunk);
  const std::uint64_t outputStart = std::uint64_t{chunk} * index.chunkRawSize;
  std::uint8_t* output = decoding.output + outputStart;
  std::uint32_t adler = kAdler32Start;
  TouchPages(output, chunk + 1 < index.chunkCount ? index.chunkRawSize : decoding.rawLength - outputStart);
  if (chunk + 1 < index.chunkCount) {
    if (!InflateRawChunk(decoding.deflate + start, end - start, output, index.chunkRawSize, &adler)) return false;
  } else {
    const std::uint64_t share = decoding.rawLength - outputStart;
    std::uint64_t produced = 0;
    if (!InflateRawWithAdler32(decoding.deflate + start, end - start, output, share, &produced, &adler) ||
        produced != share) {
      return false;
    }
  }
  decoding.adlers[chunk] = adler;
  return true;
}

// A decoding thread, the calling one included. Requests no memory.
void DecodeChunksWhileLeft(void* raw) {
  ChunkDecoding& decoding = *static_cast<ChunkDecoding*>(raw);
  while (!decoding.failed.load(std::memory_order_relaxed)) {
    const std::uint32_t chunk = decoding.next.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= decoding.index->chunkCount) return;
    if (!DecodeChunk(decoding, chunk)) decoding.failed.store(true, std::memory_order_relaxed);
  }
}

void StopDecoding(void* raw) { static_cast<ChunkDecoding*>(raw)->failed.store(true, std::memory_order_relaxed); }

}  // namespace

bool DecodeChunks(const std::uint8_t* deflate, const ChunkIndex& index, std::uint8_t* output, std::uint32_t rawLength,
                  std::uint32_t threads, std::uint32_t* adler) {
  std::vector<std::uint32_t> adlers(index.chunkCount);
  ChunkDecoding decoding;
  decoding.deflate = deflate;
  decoding.index = &index;
  decoding.output = output;
  decoding.rawLength = rawLength;
  decoding.adlers = adlers.data();
  ThreadCrew crew;
  const std::uint32_t helpers = threads > index.chunkCount ? index.chunkCount - 1 : (threads > 0 ? threads - 1 : 0);
  StartCrew(&crew, helpers, DecodeChunksWhileLeft, StopDecoding, nullptr, &decoding);
  DecodeChunksWhileLeft(&decoding);
  JoinCrew(&crew);
  if (decoding.failed.load(std::memory_order_relaxed)) return false;
  std::uint32_t whole = adlers[0];
  for (std::uint32_t chunk = 1; chunk < index.chunkCount; ++chunk) {
    const std::uint64_t start = std::uint64_t{chunk} * index.chunkRawSize;
    const std::uint64_t size = chunk + 1 < index.chunkCount ? index.chunkRawSize : rawLength - start;
    whole = Adler32Combine(whole, adlers[chunk], size);
  }
  *adler = whole;
  return true;
}

}  // namespace quillmar
