// The one UTF-8 decoder: the POSIX layer converts text with it the way the Windows converter
// does, and the packer checks names, texts files and silent arguments with it.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillmar {

constexpr char32_t kMalformedUtf8 = 0xFFFFFFFF;

// Decodes the sequence at text[*position] and moves *position past what it took. Returns the
// code point, or kMalformedUtf8 for a malformed sequence, which the Windows converter (without
// MB_ERR_INVALID_CHARS) turns into one U+FFFD: a byte that cannot begin a sequence (0x80..0xC1,
// 0xF5..0xFF) is taken alone; otherwise the sequence is taken byte by byte and breaks off at the
// first byte that is not a continuation byte (that byte is not taken), or as soon as its first
// two bytes show an overlong form, a surrogate or a value above U+10FFFF (both bytes taken).
char32_t DecodeUtf8Sequence(std::string_view text, std::size_t* position);

// True when every sequence of `text` decodes: no stray continuation bytes, no overlong forms,
// no surrogates, nothing above U+10FFFF, no sequence cut short. When it is not and `badOffset`
// is set, *badOffset is where the first malformed sequence begins.
bool IsWellFormedUtf8(std::string_view text, std::size_t* badOffset = nullptr);

}  // namespace quillmar
