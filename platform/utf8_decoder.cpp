#include "platform/utf8_decoder.h"

#include <cstdint>

namespace quillmar {

char32_t DecodeUtf8Sequence(std::string_view text, std::size_t* position) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = *position;
  // Read without a bounds check: the caller keeps *position below text.size().
  const std::uint32_t lead = s[i++];
  if (lead < 0x80) {
    *position = i;
    return lead;
  }
  int extra;          // continuation bytes that the lead byte announces
  std::uint32_t cp;   // the code point built so far
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    *position = i;
    return kMalformedUtf8;
  }
  for (int k = 1; k <= extra; ++k) {
    if (i >= n || (s[i] & 0xC0) != 0x80) {
      *position = i;
      return kMalformedUtf8;
    }
    cp = (cp << 6) | (s[i] & 0x3F);
    ++i;
    // cp still lacks its low 6 bits here, so the limits are shifted alike: E0 80 gives 0, below
    // 0x20, and ED A0 gives 0x360, the first surrogate value.
    if (k == 1 && extra == 2 && (cp < (0x800 >> 6) || (cp >= (0xD800 >> 6) && cp <= (0xDFFF >> 6)))) {
      *position = i;
      return kMalformedUtf8;  // overlong three-byte form, or a surrogate
    }
    // Twelve bits are missing here: F4 90 gives 0x110, above 0x10F.
    if (k == 1 && extra == 3 && (cp < (0x10000 >> 12) || cp > (0x10FFFF >> 12))) {
      *position = i;
      return kMalformedUtf8;  // overlong four-byte form, or beyond U+10FFFF
    }
  }
  *position = i;
  return cp;
}

bool IsWellFormedUtf8(std::string_view text, std::size_t* badOffset) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    if (DecodeUtf8Sequence(text, &i) == kMalformedUtf8) {
      if (badOffset != nullptr) *badOffset = start;
      return false;
    }
  }
  return true;
}

}  // namespace quillmar
