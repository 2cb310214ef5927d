// A package's data decoded piece by piece on several threads, where its index says that the
// pieces decode on their own: the machinery both codecs share (the threads, the order in
// which they take pieces, the pages touched first, the checksums joined).
#pragma once

#include <cstdint>

namespace quillmar {

// The pieces of one package's data. Piece `i` decodes into
// output[i * rawSize .. min((i + 1) * rawSize, rawLength)).
struct PieceSet {
  std::uint64_t count = 0;      // pieces in all, at least 1
  std::uint64_t rawSize = 0;    // archive bytes per piece, the last one holding the rest
  std::uint64_t rawLength = 0;  // bytes of the whole output
  // Decodes piece `piece` into exactly output[0 .. size) and gives its Adler-32 (begun at
  // kAdler32Start) in *adler; false when it does not decode as the index says. Requests no
  // memory; called on any of the threads.
  bool (*decode)(const void* context, std::uint64_t piece, std::uint8_t* output, std::uint64_t size,
                 std::uint32_t* adler) = nullptr;
  const void* context = nullptr;  // what `decode` reads: the data and their index
};

// Decodes every piece of `pieces` into output[0 .. pieces.rawLength), on the calling thread and
// up to `threads` - 1 more, and gives the Adler-32 of the whole output in *adler. True only when
// every piece decoded; otherwise the output holds whatever the pieces left. Its only heap
// request (a checksum per piece) comes before any thread starts.
bool DecodePieces(const PieceSet& pieces, std::uint8_t* output, std::uint32_t threads, std::uint32_t* adler);

}  // namespace quillmar
