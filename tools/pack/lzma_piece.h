// The second codec's compression: the archive as pieces of raw LZMA2 (package_format.h), each
// encoded on its own by liblzma where the build has it (the Linux build; lzma_piece_liblzma.cpp),
// refused elsewhere (lzma_piece_none.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/package_format.h"

namespace quillmar {

// How every piece of one package is encoded. The filter is the package's (its header names
// it); the literal and position bits go into each piece's first chunk.
struct Lzma2Setting {
  std::uint16_t filter = kPackageFilterX86;      // kPackageFilterNone or kPackageFilterX86, run before LZMA2
  std::uint32_t literalContextBits = 3;          // lc: high bits of the previous byte that pick a literal coder
  std::uint32_t literalPositionBits = 0;         // lp: low bits of the position that pick a literal coder
  std::uint32_t positionBits = 2;                // pb: low bits of the position that pick the other contexts
  std::uint64_t largestDictionary = 64ull << 20;  // a piece's dictionary is the piece, at most this
};

// Whether this build can write LZMA2 packages.
bool Lzma2Available();

// "liblzma preset 9e".
std::string Lzma2CompressorName();

// Raw LZMA2 of piece[0 .. size) under `setting`, after its filter, into `out`, beginning with a
// dictionary reset so that the piece decodes on its own. When `last` is false the piece ends at
// a chunk boundary without the end marker, so the next piece can follow at once and all of them
// read as one stream; when `last` is true it ends with the end marker. False with `error` set
// when the library fails or the build has none.
bool CompressLzma2Piece(const Lzma2Setting& setting, const std::uint8_t* piece, std::size_t size, bool last,
                        std::vector<std::uint8_t>* out, std::string* error);

// The bytes that sample[0 .. size) takes when encoded under `setting` at a quick preset: the
// measure that compares settings on a few samples of a tree. 0 when the build has no encoder or
// the library fails.
std::size_t Lzma2TrialSize(const Lzma2Setting& setting, const std::uint8_t* sample, std::size_t size);

}  // namespace quillmar
