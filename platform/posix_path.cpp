/*
 * Converts between UTF-16 paths with backslashes and UTF-8 paths with slashes. Encoding joins
 * surrogate pairs into code points and writes one to four bytes for each; decoding relies on
 * DecodeUtf8Sequence to move the index past what it read. NameFromNativeBytes and
 * NativeBytesOfName are a separate round trip that keeps malformed bytes and leaves separators
 * alone, whereas the plain conversions turn such bytes into U+FFFD.
 */
#include "platform/posix_path.h"

#include <cstdint>

#include "platform/utf8_decoder.h"

namespace quillmar {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;
constexpr char16_t kEscapedByteBase = 0xDC00;  // a listed byte b outside valid UTF-8 is carried as this + b

// Callers replace lone surrogates first; none is checked for here. U+20AC takes the three-byte
// branch and gives E2 82 AC.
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
    // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give D83D DE00.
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
      // The reverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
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

// Decodes as the Windows converter does without MB_ERR_INVALID_CHARS (utf8_decoder.h).
WideString Utf8ToUtf16(const std::string& text) {
  WideString out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = DecodeUtf8Sequence(text, &i);
    AppendUtf16(&out, cp == kMalformedUtf8 ? kReplacementCharacter : static_cast<std::uint32_t>(cp));
  }
  return out;
}

WideString NameFromNativeBytes(const std::string& bytes) {
  WideString out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t start = i;
    const char32_t cp = DecodeUtf8Sequence(bytes, &i);
    if (cp != kMalformedUtf8) {
      AppendUtf16(&out, static_cast<std::uint32_t>(cp));
      continue;
    }
    // A malformed stretch can cover several bytes, and each is carried by itself: 0xFF becomes
    // 0xDCFF, while a byte below 0x80 stays as it is.
    for (std::size_t k = start; k < i; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[k]);
      out.push_back(byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(kEscapedByteBase + byte));
    }
  }
  return out;
}

std::string NativeBytesOfName(const WideString& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    std::uint32_t unit = name[i];
    // Pairs must be tested before escaped bytes: U+1F480 is D83D DC80, and its second half alone
    // would look like the escaped byte 0x80.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      AppendUtf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF) {
      out.push_back(static_cast<char>(unit - kEscapedByteBase));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(&out, kReplacementCharacter);
    } else {
      AppendUtf8(&out, unit);
    }
  }
  return out;
}

std::string ToNativePath(const WideString& path) {
  std::string native = WideToUtf8(path);
  // Replacing byte by byte works because UTF-8 uses no byte below 0x80 inside a longer sequence.
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

// Must map characters exactly as ToNativePath does, since it repeats that conversion without a
// string. When it returns false, the output may hold part of the path and has no terminator.
bool ToNativePathInto(const WideString& path, char* out, std::size_t capacity) {
  std::size_t used = 0;
  auto put = [&](std::uint32_t byte) {
    // Keeps one byte back for the terminator: a capacity of 4 takes at most 3 bytes.
    if (used + 1 >= capacity) return false;
    out[used++] = static_cast<char>(byte);
    return true;
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    std::uint32_t cp = path[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (path[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacementCharacter;
    }
    bool fits;
    if (cp == u'\\') {
      fits = put('/');
    } else if (cp < 0x80) {
      fits = put(cp);
    } else if (cp < 0x800) {
      fits = put(0xC0 | (cp >> 6)) && put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      fits = put(0xE0 | (cp >> 12)) && put(0x80 | ((cp >> 6) & 0x3F)) && put(0x80 | (cp & 0x3F));
    } else {
      fits = put(0xF0 | (cp >> 18)) && put(0x80 | ((cp >> 12) & 0x3F)) && put(0x80 | ((cp >> 6) & 0x3F)) &&
             put(0x80 | (cp & 0x3F));
    }
    if (!fits) return false;
  }
  // An empty path never reaches put, so a zero capacity has to be caught here before the
  // terminator is written.
  if (capacity == 0) return false;
  out[used] = '\0';
  return true;
}

WideString FromNativePath(const std::string& path) {
  WideString wide = Utf8ToUtf16(path);
  for (char16_t& c : wide) {
    if (c == u'/') c = u'\\';
  }
  return wide;
}

}  // namespace quillmar
