/*
 * Stands in for the LZMA2 encoder in builds without liblzma: compression fails with a message, and
 * the queries report that no encoder exists.
 */
#include "tools/pack/lzma_piece.h"

namespace quillmar {

bool Lzma2Available() { return false; }

std::string Lzma2CompressorName() { return "none"; }

bool CompressLzma2Piece(const Lzma2Setting&, const std::uint8_t*, std::size_t, bool, std::vector<std::uint8_t>*,
                        std::string* error) {
  *error = "this packer was built without liblzma and cannot write LZMA2 packages";
  return false;
}

// Zero means no measurement, not a small size.
std::size_t Lzma2TrialSize(const Lzma2Setting&, const std::uint8_t*, std::size_t) { return 0; }

}  // namespace quillmar
