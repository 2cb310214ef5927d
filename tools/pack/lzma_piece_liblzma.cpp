#include "tools/pack/lzma_piece.h"

#include <lzma.h>

#include <algorithm>

#include "package/package_format.h"

namespace quillmar {
namespace {

// The encoder's setting: the x86 branch filter (lzma/x86_branch_filter.h; on data that is no
// x86 code it changes next to nothing), then LZMA2 at preset 9 with its extra search (9e); the dictionary is the piece
// itself, at most preset 9's 64 MiB, so the encoder's memory stays bounded per thread.
constexpr std::uint32_t kPreset = 9 | LZMA_PRESET_EXTREME;
constexpr std::uint32_t kLargestDictionary = 64u << 20;
constexpr std::uint32_t kSmallestDictionary = 4096;  // LZMA_DICT_SIZE_MIN

}  // namespace

bool Lzma2Available() { return true; }

std::uint16_t Lzma2PieceFilter() { return kPackageFilterX86; }

std::string Lzma2CompressorName() { return "liblzma preset 9e"; }

bool CompressLzma2Piece(const std::uint8_t* piece, std::size_t size, bool last, std::vector<std::uint8_t>* out,
                        std::string* error) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, kPreset)) {
    *error = "liblzma does not know its preset 9e";
    return false;
  }
  options.dict_size = static_cast<std::uint32_t>(
      std::clamp<std::size_t>(size, kSmallestDictionary, kLargestDictionary));
  lzma_options_bcj branches{};  // the x86 branch filter from position 0 of the piece
  const lzma_filter filters[] = {{LZMA_FILTER_X86, &branches}, {LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // At worst the data go as uncompressed chunks: 3 header bytes per 64 KiB, and the end marker.
  out->resize(size + 3 * (size / 65536 + 1) + 64);
  std::size_t written = 0;
  const lzma_ret result = lzma_raw_buffer_encode(filters, nullptr, piece, size, out->data(), &written, out->size());
  if (result != LZMA_OK || written == 0 || (*out)[written - 1] != 0x00) {
    *error = "liblzma failed to compress a piece of the archive (code " + std::to_string(static_cast<int>(result)) + ")";
    return false;
  }
  // The end marker goes but for the last piece: the next piece's dictionary reset follows.
  out->resize(last ? written : written - 1);
  return true;
}

}  // namespace quillmar
