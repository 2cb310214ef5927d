#include "platform/posix_path.h"

#include <cstdint>

namespace quillmar {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

void AppendUtf8(std::string* out, std::uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(WideString* out, std::uint32_t cp) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

std::string WideToUtf8(const WideString& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    std::uint32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(&out, kReplacementCharacter);
    } else {
      AppendUtf8(&out, unit);
    }
  }
  return out;
}

// Decodes as the Windows converter does without MB_ERR_INVALID_CHARS. A byte that cannot
// begin a sequence (0x80..0xC1, 0xF5..0xFF) yields one U+FFFD. A sequence is taken byte by
// byte; it breaks off, yielding one U+FFFD for everything taken so far, at the first byte
// that is not a continuation byte (that byte is not taken) or as soon as its first two bytes
// show an overlong form, a surrogate or a value above U+10FFFF (both bytes taken).
WideString Utf8ToUtf16(const std::string& text) {
  WideString out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    std::uint32_t lead = s[i++];
    if (lead < 0x80) {
      out.push_back(static_cast<char16_t>(lead));
      continue;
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
      out.push_back(kReplacementCharacter);
      continue;
    }
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      if (i >= n || (s[i] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (s[i] & 0x3F);
      ++i;
      if (k == 1 && extra == 2 && (cp < (0x800 >> 6) || (cp >= (0xD800 >> 6) && cp <= (0xDFFF >> 6)))) {
        valid = false;  // overlong three-byte form, or a surrogate
        break;
      }
      if (k == 1 && extra == 3 && (cp < (0x10000 >> 12) || cp > (0x10FFFF >> 12))) {
        valid = false;  // overlong four-byte form, or beyond U+10FFFF
        break;
      }
    }
    if (!valid) {
      out.push_back(kReplacementCharacter);
      continue;
    }
    AppendUtf16(&out, cp);
  }
  return out;
}

std::string ToNativePath(const WideString& path) {
  std::string native = WideToUtf8(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

WideString FromNativePath(const std::string& path) {
  WideString wide = Utf8ToUtf16(path);
  for (char16_t& c : wide) {
    if (c == u'/') c = u'\\';
  }
  return wide;
}

}  // namespace quillmar
