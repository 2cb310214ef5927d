// Packages made inside the tests: a ustar archive of named entries, wrapped in a zlib stream of
// stored blocks (no compressor needed) behind the 16-byte package header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmar::test {

struct TestEntry {
  std::string name;   // member name as stored (UTF-8)
  char typeFlag;      // '0' file, '5' directory, others as given
  std::string data;   // file content
};

// The archive of `entries` followed by an end marker of two zero blocks.
std::vector<std::uint8_t> BuildTestTar(const std::vector<TestEntry>& entries);

// A zlib stream (header 0x78 0x01, stored blocks, Adler-32 trailer) of `raw`.
std::vector<std::uint8_t> StoredZlibStream(const std::vector<std::uint8_t>& raw);

// The same cut into chunks of `chunkRawSize` bytes of `raw` (0: no chunks): no block crosses a
// chunk's end, and `boundaries` receives where each chunk after the first begins in the DEFLATE
// data (behind the 2-byte header).
std::vector<std::uint8_t> StoredZlibStream(const std::vector<std::uint8_t>& raw, std::uint32_t chunkRawSize,
                                           std::vector<std::uint32_t>* boundaries);

// Header ("QMBK", compressedLength, rawLength, reserved 0) plus the stored zlib stream of `raw`;
// with `chunkRawSize` set and more than one chunk, the chunk index ("QMCI") behind the stream.
std::vector<std::uint8_t> BuildTestPackage(const std::vector<std::uint8_t>& raw, std::uint32_t chunkRawSize = 0);

}  // namespace quillmar::test
