// The write loop that puts one entry's data into its file straight from the archive buffer.
#pragma once

#include <cstdint>

namespace quillmar {

constexpr std::uint32_t kWriteChunkSize = 0x100000;  // 1 MiB: the most that one write call is asked for

// One write call: writes up to `count` bytes from `data`, stores how many it wrote in
// `*written` and returns false on failure. A plain function and its context, so that writing a
// file between its open and its close never asks the heap for anything.
struct WriteCall {
  bool (*write)(void* context, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written);
  void* context;  // handed to every call
};

// The request for the next call: min(remaining, kWriteChunkSize).
std::uint32_t NextWriteRequest(std::uint64_t remaining);

// Writes data[0 .. size) with calls of NextWriteRequest(remaining) bytes each, taken from
// data + (size - remaining), the written count set to 0 before each call. A short write is
// continued with the rest. False when a call fails, when a call reports success with nothing
// written (it would never finish), or with more written than asked (it would run past the data).
bool WriteInChunks(const std::uint8_t* data, std::uint64_t size, const WriteCall& write);

}  // namespace quillmar
