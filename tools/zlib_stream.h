// The compression of the archive: one zlib stream (RFC 1950, no preset dictionary) at the
// strongest setting of the library the packer was built with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmar {

// The library and level, for the summary ("libdeflate level 12", "zlib level 9").
std::string ZlibStreamCompressorName();

// Compresses data[0 .. size) into `stream`: the 2-byte header, the DEFLATE data and the
// Adler-32 trailer. False with `error` set when the library fails.
bool CompressZlibStream(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* stream,
                        std::string* error);

}  // namespace quillmar
