/*
 * Picks one text set from a packed resource and puts pointers to its strings into the caller's
 * UserTexts. ChooseTextSet checks the header, then makes one pass that validates the slots through
 * SlotIsSound and ranks the sets by language. It writes only after that pass, so a refusal leaves
 * the caller's texts alone. No string is copied, so the resource must outlive the texts.
 */
#include "texts/texts_resource.h"

#include <cstring>

namespace quillmar {
namespace {

constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;

std::uint16_t ReadU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// Reading by bytes needs no alignment, and the data is only known to be 2-aligned. The casts keep
// the top byte out of an int's sign bit.
std::uint32_t ReadU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Whether a slot's offset names a whole NUL-terminated string after the records.
bool SlotIsSound(const std::uint8_t* data, std::uint32_t size, std::uint32_t stringsStart, std::uint32_t offset) {
  if (offset == 0) return true;
  if (offset < stringsStart || offset % 2 != 0 || offset >= size) return false;
  // Testing at + 1 keeps both bytes of a unit inside the data when the size is odd.
  for (std::uint32_t at = offset; at + 1 < size; at += 2) {
    if (ReadU16(data + at) == 0) return true;
  }
  return false;
}

}  // namespace

bool ChooseTextSet(const std::uint8_t* data, std::uint32_t size, std::uint16_t language, UserTexts* texts) {
  if (data == nullptr || size < kTextsHeaderSize || reinterpret_cast<std::uintptr_t>(data) % 2 != 0 ||
      std::memcmp(data, kTextsMagic, sizeof(kTextsMagic)) != 0) {
    return false;
  }
  const std::uint32_t setCount = ReadU16(data + 4);
  const std::uint32_t slotCount = ReadU16(data + 6);
  const std::uint32_t recordSize = kTextsSetRecordPrefix + 4 * slotCount;
  // Computed in 64 bits because large 16-bit counts could wrap 32 bits and slip past the check
  // below. Four sets of six slots give 8 + 4 * 28 = 120.
  const std::uint64_t recordsEnd = kTextsHeaderSize + static_cast<std::uint64_t>(setCount) * recordSize;
  if (setCount == 0 || recordsEnd > size) return false;
  const std::uint32_t stringsStart = static_cast<std::uint32_t>(recordsEnd);

  // Every slot of every set is checked, so a damaged resource is refused whichever set is chosen.
  std::uint32_t chosen = 0;
  int match = 0;  // 2: the exact language, 1: the same primary language, 0: none yet
  for (std::uint32_t set = 0; set < setCount; ++set) {
    const std::uint8_t* record = data + kTextsHeaderSize + set * recordSize;
    for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
      if (!SlotIsSound(data, size, stringsStart, ReadU32(record + kTextsSetRecordPrefix + 4 * slot))) return false;
    }
    const std::uint16_t setLanguage = ReadU16(record);
    const int quality = setLanguage == language                                                        ? 2
                        : (setLanguage & kPrimaryLanguageMask) == (language & kPrimaryLanguageMask) ? 1
                                                                                                      : 0;
    // Strictly greater keeps the first of equal matches, and set 0 when none matches.
    if (quality > match) {
      chosen = set;
      match = quality;
    }
  }

  const std::uint8_t* record = data + kTextsHeaderSize + chosen * recordSize;
  // Keeps the index inside UserTexts when the resource has more slots; with fewer, the remaining
  // texts stay.
  const std::uint32_t used = slotCount < kUserTextCount ? slotCount : static_cast<std::uint32_t>(kUserTextCount);
  for (std::uint32_t slot = 0; slot < used; ++slot) {
    const std::uint32_t offset = ReadU32(record + kTextsSetRecordPrefix + 4 * slot);
    if (offset != 0) texts->text[slot] = reinterpret_cast<const char16_t*>(data + offset);
  }
  return true;
}

}  // namespace quillmar
