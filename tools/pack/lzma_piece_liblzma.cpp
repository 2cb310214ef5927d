#include "tools/pack/lzma_piece.h"

#include <lzma.h>

#include <algorithm>

namespace quillmar {
namespace {

// The encoder's setting: the setting's filter, then LZMA2 at preset 9 with its extra search
// (9e) and the setting's literal and position bits; the dictionary is the piece itself, at most
// the setting's largest, so the encoder's memory stays bounded per thread.
constexpr std::uint32_t kPreset = 9 | LZMA_PRESET_EXTREME;
constexpr std::uint32_t kTrialPreset = 3;  // fast, and ranks settings as preset 9e does on the trees measured
constexpr std::uint64_t kSmallestDictionary = 4096;  // LZMA_DICT_SIZE_MIN

// Encodes data[0 .. size) as raw LZMA2 under `setting` at `preset` with a dictionary of at
// least the data's size (within the setting's bounds); liblzma's result, LZMA_OK when it worked.
lzma_ret Encode(const Lzma2Setting& setting, std::uint32_t preset, const std::uint8_t* data, std::size_t size,
            std::vector<std::uint8_t>* out, std::size_t* written) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, preset)) return LZMA_OPTIONS_ERROR;
  options.dict_size = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(size, kSmallestDictionary, setting.largestDictionary));
  options.lc = setting.literalContextBits;
  options.lp = setting.literalPositionBits;
  options.pb = setting.positionBits;
  lzma_options_bcj branches{};  // the x86 branch filter from position 0 of the piece
  const lzma_filter withBranches[] = {
      {LZMA_FILTER_X86, &branches}, {LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  const lzma_filter alone[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // At worst the data go as uncompressed chunks: 3 header bytes per 64 KiB, and the end marker.
  out->resize(size + 3 * (size / 65536 + 1) + 64);
  *written = 0;
  const lzma_ret result = lzma_raw_buffer_encode(setting.filter == kPackageFilterX86 ? withBranches : alone, nullptr,
                                                 data, size, out->data(), written, out->size());
  return result == LZMA_OK && *written == 0 ? LZMA_PROG_ERROR : result;
}

}  // namespace

bool Lzma2Available() { return true; }

std::string Lzma2CompressorName() { return "liblzma preset 9e"; }

bool CompressLzma2Piece(const Lzma2Setting& setting, const std::uint8_t* piece, std::size_t size, bool last,
                        std::vector<std::uint8_t>* out, std::string* error) {
  std::size_t written = 0;
  const lzma_ret result = Encode(setting, kPreset, piece, size, out, &written);
  if (result != LZMA_OK || (*out)[written - 1] != 0x00) {
    *error = "liblzma failed to compress a piece of the archive (code " + std::to_string(static_cast<int>(result)) + ")";
    return false;
  }
  // The end marker goes but for the last piece: the next piece's dictionary reset follows.
  out->resize(last ? written : written - 1);
  return true;
}

std::size_t Lzma2TrialSize(const Lzma2Setting& setting, const std::uint8_t* sample, std::size_t size) {
  std::vector<std::uint8_t> out;
  std::size_t written = 0;
  return Encode(setting, kTrialPreset, sample, size, &out, &written) == LZMA_OK ? written : 0;
}

}  // namespace quillmar
