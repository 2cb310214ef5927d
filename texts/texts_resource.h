// The publisher's text sets as the setup carries them: RT_RCDATA 102, written by the packer and
// read in place by the bootstrap, which points straight into it.
//
// Layout (little-endian):
//   0   4 bytes  magic "QMTX"
//   4   u16      set count, at least 1
//   6   u16      slot count: texts per set (kUserTextCount when written; a reader takes the first
//                kUserTextCount slots and ignores further ones)
//   8            one record per set, 4 + 4 * slot count bytes each:
//                  u16 language (a Windows LANGID), u16 reserved (0),
//                  per slot a u32 byte offset from the resource's start to a NUL-terminated UTF-16
//                  string, or 0 for a text the set leaves out (the built-in one stays)
//   then         the strings, each at an even offset
// The first set is the package's fallback.
#pragma once

#include <cstdint>

#include "resources/resource_ids.h"
#include "texts/user_texts.h"

namespace quillmar {

constexpr char kTextsMagic[4] = {'Q', 'M', 'T', 'X'};
constexpr std::uint32_t kTextsHeaderSize = 8;
constexpr std::uint32_t kTextsSetRecordPrefix = 4;  // language and reserved, before the slots

// The set for the user's UI language `language` in the texts resource `data[0 .. size)`: a
// set of exactly that language, else the first of the same primary language (the low 10
// bits), else the first set. Its texts replace those of `*texts` that it gives. False, with
// `*texts` unchanged, when the resource is damaged (too short, wrong magic, no set, a slot
// outside the resource, odd or unterminated, or the bytes not 2-aligned in memory).
bool ChooseTextSet(const std::uint8_t* data, std::uint32_t size, std::uint16_t language, UserTexts* texts);

}  // namespace quillmar
