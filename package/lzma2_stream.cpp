#include "package/lzma2_stream.h"

#include "inflate/adler32.h"
#include "lzma/lzma2_decoder.h"
#include "lzma/x86_branch_filter.h"
#include "package/piece_decoding.h"

namespace quillmar {
namespace {

// What the decoding threads read.
struct PieceData {
  const std::uint8_t* data;  // the LZMA2 data
  const PieceIndex* index;   // where the pieces begin
  std::uint16_t filter;      // the filter to undo over each piece
};

void UndoFilter(std::uint16_t filter, std::uint8_t* piece, std::uint64_t size) {
  if (filter == kPackageFilterX86) X86BranchDecode(piece, size);
}

bool DecodePiece(const void* context, std::uint64_t piece, std::uint8_t* output, std::uint64_t size, std::uint32_t* adler) {
  const PieceData& pieces = *static_cast<const PieceData*>(context);
  const std::uint8_t* data = pieces.data;
  const PieceIndex* index = pieces.index;
  const std::uint64_t start = PieceStart(*index, piece);
  const std::uint64_t end = PieceEnd(*index, piece);
  if (piece + 1 < index->pieceCount) {
    if (!Lzma2DecodeRawPiece(data + start, end - start, output, size)) return false;
  } else {
    std::uint64_t produced = 0;
    if (!Lzma2DecodeRaw(data + start, end - start, output, size, &produced) || produced != size) return false;
  }
  UndoFilter(pieces.filter, output, size);
  *adler = Adler32(kAdler32Start, output, size);
  return true;
}

}  // namespace

Lzma2StreamVerdict DecodeLzma2Stream(const std::uint8_t* data, std::uint64_t length, std::uint8_t* output,
                                     std::uint64_t rawLength, const PieceFilter& filter, std::uint32_t adler32) {
  std::uint64_t produced = 0;
  if (!Lzma2DecodeRaw(data, length, output, rawLength, &produced)) return Lzma2StreamVerdict::kDamagedData;
  if (produced != rawLength) return Lzma2StreamVerdict::kShortOfRawLength;
  const std::uint64_t step = filter.pieceRawSize != 0 ? filter.pieceRawSize : rawLength;
  for (std::uint64_t at = 0; at < rawLength; at += step) {
    UndoFilter(filter.filter, output + at, rawLength - at < step ? rawLength - at : step);
  }
  if (Adler32(kAdler32Start, output, rawLength) != adler32) return Lzma2StreamVerdict::kChecksumMismatch;
  return Lzma2StreamVerdict::kDecoded;
}

bool DecodeLzma2Pieces(const std::uint8_t* data, const PieceIndex& index, std::uint8_t* output, std::uint64_t rawLength,
                       std::uint16_t filter, std::uint32_t threads, std::uint32_t* adler) {
  const PieceData context{data, &index, filter};
  PieceSet pieces;
  pieces.count = index.pieceCount;
  pieces.rawSize = index.chunkRawSize;
  pieces.rawLength = rawLength;
  pieces.decode = DecodePiece;
  pieces.context = &context;
  return DecodePieces(pieces, output, threads, adler);
}

}  // namespace quillmar
