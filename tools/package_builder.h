// From a listed runtime tree to the package bytes: the tar archive in memory, then the 16-byte
// header and the zlib stream.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/runtime_tree.h"

namespace quillmar {

// Writes the tar archive of `tree` into `archive` (exactly tree.archiveSize bytes): each entry's
// header (after a pax header with its name when ustar cannot hold it), its data read from its
// source file, the two zero end blocks. `progress`, when set, is
// called after each file with the number of file bytes read so far. False with `error` set when
// a file cannot be read or no longer has the size it was listed with.
bool BuildArchive(const RuntimeTree& tree, std::vector<std::uint8_t>* archive,
                  const std::function<void(std::uint64_t)>& progress, std::string* error);

// The chunk index behind a stream cut into chunks of kCompressionChunkSize archive bytes, from
// where each chunk after the first begins in the DEFLATE data; nothing when there are none.
std::vector<std::uint8_t> ChunkIndexBytes(const std::vector<std::uint32_t>& chunkStarts);

// The package: "QMBK", compressedLength (the zlib stream's length), rawLength, reserved 0, all
// little-endian 32-bit, followed by the stream and, when `chunkStarts` has any, the chunk index.
// The caller keeps the package below 4 GiB.
std::vector<std::uint8_t> BuildPackage(const std::vector<std::uint8_t>& zlibStream, std::uint32_t rawLength,
                                       const std::vector<std::uint32_t>& chunkStarts = {});

}  // namespace quillmar
