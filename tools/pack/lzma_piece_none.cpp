#include "tools/pack/lzma_piece.h"

namespace quillmar {

bool Lzma2Available() { return false; }

std::uint16_t Lzma2PieceFilter() { return 0; }

std::string Lzma2CompressorName() { return "none"; }

bool CompressLzma2Piece(const std::uint8_t*, std::size_t, bool, std::vector<std::uint8_t>*, std::string* error) {
  *error = "this packer was built without liblzma and cannot write LZMA2 packages";
  return false;
}

}  // namespace quillmar
