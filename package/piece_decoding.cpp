#include "package/piece_decoding.h"

#include <atomic>
#include <vector>

#include "inflate/adler32.h"
#include "platform/thread_crew.h"

namespace quillmar {
namespace {

// What the decoding threads share. Each takes the next piece nobody has taken; a piece that
// does not decode as the index says stops the others after their current piece.
struct PieceDecoding {
  const PieceSet* pieces;
  std::uint8_t* output;
  std::uint32_t* adlers;  // per piece, each begun at kAdler32Start
  std::atomic<std::uint64_t> next{0};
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

std::uint64_t PieceSize(const PieceSet& pieces, std::uint64_t piece) {
  const std::uint64_t start = piece * pieces.rawSize;
  return piece + 1 < pieces.count ? pieces.rawSize : pieces.rawLength - start;
}

// A decoding thread, the calling one included. Requests no memory.
void DecodePiecesWhileLeft(void* raw) {
  PieceDecoding& decoding = *static_cast<PieceDecoding*>(raw);
  const PieceSet& pieces = *decoding.pieces;
  while (!decoding.failed.load(std::memory_order_relaxed)) {
    const std::uint64_t piece = decoding.next.fetch_add(1, std::memory_order_relaxed);
    if (piece >= pieces.count) return;
    std::uint8_t* output = decoding.output + piece * pieces.rawSize;
    const std::uint64_t size = PieceSize(pieces, piece);
    TouchPages(output, size);
    std::uint32_t adler = kAdler32Start;
    if (!pieces.decode(pieces.context, piece, output, size, &adler)) {
      decoding.failed.store(true, std::memory_order_relaxed);
      return;
    }
    decoding.adlers[piece] = adler;
  }
}

void StopDecoding(void* raw) { static_cast<PieceDecoding*>(raw)->failed.store(true, std::memory_order_relaxed); }

}  // namespace

bool DecodePieces(const PieceSet& pieces, std::uint8_t* output, std::uint32_t threads, std::uint32_t* adler) {
  std::vector<std::uint32_t> adlers(static_cast<std::size_t>(pieces.count));
  PieceDecoding decoding;
  decoding.pieces = &pieces;
  decoding.output = output;
  decoding.adlers = adlers.data();
  ThreadCrew crew;
  const std::uint64_t wanted = threads > 0 ? threads - 1 : 0;
  const std::uint32_t helpers = static_cast<std::uint32_t>(wanted >= pieces.count ? pieces.count - 1 : wanted);
  StartCrew(&crew, helpers, DecodePiecesWhileLeft, StopDecoding, nullptr, &decoding);
  DecodePiecesWhileLeft(&decoding);
  JoinCrew(&crew);
  if (decoding.failed.load(std::memory_order_relaxed)) return false;
  std::uint32_t whole = adlers[0];
  for (std::uint64_t piece = 1; piece < pieces.count; ++piece) {
    whole = Adler32Combine(whole, adlers[piece], PieceSize(pieces, piece));
  }
  *adler = whole;
  return true;
}

}  // namespace quillmar
