// The LZMA2 decoder: the package's second codec.
//
// This folder decodes raw LZMA2 data, the chunk format that the .xz and .7z containers carry,
// without any container around it: one stream of chunks, whole in memory, into a caller-sized
// buffer. A long input is packed as several independent streams, each starting with a
// dictionary reset, so that each can be decoded on its own into its own span of one output.
//
//   range_decoder.h    the range decoder and its bit trees (inline: the hot loop is made of them)
//   lzma_decoder.h     the LZMA symbol decoder of one chunk, its model kept from chunk to chunk
//   lzma2_decoder.h    the chunk layer and the public entry (this file)
//   lzma_constants.h   the format's numbers, with static_asserts tying the tables to them
//   lzma_failure.h     why a decode failed
//
// No heap, no global state: the model lives in a record on the caller's stack (about 28 KiB).
#pragma once

#include <cstdint>

#include "lzma/lzma_failure.h"

namespace quillmar {

// Decodes the raw LZMA2 stream input[0 .. inputLength) into output[0 .. outputCapacity).
// The output buffer is the dictionary: matches reach back into what this call has written
// since the last dictionary reset, never before `output`.
// True when the stream's end marker (control byte 0x00) is its last byte and every chunk decoded;
// *produced then holds the bytes written. False at the first failure, *produced left as the caller set it.
// Reads nothing outside the input, writes nothing outside the output; no heap, no global state.
bool Lzma2DecodeRaw(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                    std::uint64_t outputCapacity, std::uint64_t* produced);

// Lzma2DecodeRaw, and why it failed: *failure is kNone after success.
bool Lzma2DecodeRawWithReason(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                              std::uint64_t outputCapacity, std::uint64_t* produced, Lzma2Failure* failure);

// Decodes one piece of a longer raw LZMA2 stream, a piece that decodes on its own:
// input[0 .. inputLength) into exactly output[0 .. outputSize). True when its chunks, the first
// of them resetting the dictionary, fill the output to its end and the last of them ends exactly
// at the input's end, with no end marker: the stream's next chunk begins at the byte after the
// input. The decoder of the whole stream then produces the same bytes there. False otherwise
// (an end marker inside the piece too). No heap, no global state.
bool Lzma2DecodeRawPiece(const std::uint8_t* input, std::uint64_t inputLength, std::uint8_t* output,
                         std::uint64_t outputSize);

}  // namespace quillmar
