// The second codec's compression: the archive as pieces of raw LZMA2 (package_format.h), each
// encoded on its own by liblzma where the build has it (the Linux build; lzma_piece_liblzma.cpp),
// refused elsewhere (lzma_piece_none.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmar {

// Whether this build can write LZMA2 packages.
bool Lzma2Available();

// "liblzma preset 9e".
std::string Lzma2CompressorName();

// The filter the pieces go through before LZMA2 (package_format.h).
std::uint16_t Lzma2PieceFilter();

// Raw LZMA2 of piece[0 .. size), after the filter, into `out`, beginning with a dictionary reset so that the piece
// decodes on its own. When `last` is false the piece ends at a chunk boundary without the end
// marker, so the next piece can follow at once and all of them read as one stream; when `last`
// is true it ends with the end marker. False with `error` set when the library fails or the
// build has none.
bool CompressLzma2Piece(const std::uint8_t* piece, std::size_t size, bool last, std::vector<std::uint8_t>* out,
                        std::string* error);

}  // namespace quillmar
