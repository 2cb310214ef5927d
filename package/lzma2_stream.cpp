#include "package/lzma2_stream.h"

#include <utility>

#include "inflate/adler32.h"
#include "lzma/lzma2_decoder.h"
#include "package/piece_decoding.h"

namespace quillmar {
namespace {

bool DecodePiece(const void* context, std::uint64_t piece, std::uint8_t* output, std::uint64_t size, std::uint32_t* adler) {
  const auto& [data, index] = *static_cast<const std::pair<const std::uint8_t*, const PieceIndex*>*>(context);
  const std::uint64_t start = PieceStart(*index, piece);
  const std::uint64_t end = PieceEnd(*index, piece);
  if (piece + 1 < index->pieceCount) {
    if (!Lzma2DecodeRawPiece(data + start, end - start, output, size)) return false;
  } else {
    std::uint64_t produced = 0;
    if (!Lzma2DecodeRaw(data + start, end - start, output, size, &produced) || produced != size) return false;
  }
  *adler = Adler32(kAdler32Start, output, size);
  return true;
}

}  // namespace

Lzma2StreamVerdict DecodeLzma2Stream(const std::uint8_t* data, std::uint64_t length, std::uint8_t* output,
                                     std::uint64_t rawLength, std::uint32_t adler32) {
  std::uint64_t produced = 0;
  if (!Lzma2DecodeRaw(data, length, output, rawLength, &produced)) return Lzma2StreamVerdict::kDamagedData;
  if (produced != rawLength) return Lzma2StreamVerdict::kShortOfRawLength;
  if (Adler32(kAdler32Start, output, rawLength) != adler32) return Lzma2StreamVerdict::kChecksumMismatch;
  return Lzma2StreamVerdict::kDecoded;
}

bool DecodeLzma2Pieces(const std::uint8_t* data, const PieceIndex& index, std::uint8_t* output, std::uint64_t rawLength,
                       std::uint32_t threads, std::uint32_t* adler) {
  const std::pair<const std::uint8_t*, const PieceIndex*> context{data, &index};
  PieceSet pieces;
  pieces.count = index.pieceCount;
  pieces.rawSize = index.chunkRawSize;
  pieces.rawLength = rawLength;
  pieces.decode = DecodePiece;
  pieces.context = &context;
  return DecodePieces(pieces, output, threads, adler);
}

}  // namespace quillmar
