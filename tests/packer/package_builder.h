// Test-only builders: a listed runtime tree as the tar archive in memory, and a zlib stream
// with its 16-byte header and chunk index as one package, each in one piece. The packer itself
// streams both (tools/pack/package_stream.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/tree/runtime_tree.h"

namespace quillmar {

// Writes the tar archive of `tree` into `archive` (exactly tree.archiveSize bytes): each entry's
// header (after a pax header with its name or link target when ustar cannot hold it), its data
// read from its source file (none for a file stored as a link), the two zero end blocks. `progress`, when set, is
// called after each file with the number of file bytes read so far. False with `error` set when
// a file cannot be read or no longer has the size it was listed with.
bool BuildArchive(const RuntimeTree& tree, std::vector<std::uint8_t>* archive,
                  const std::function<void(std::uint64_t)>& progress, std::string* error);

// The package: "QMBK", compressedLength (the zlib stream's length), rawLength, reserved 0, all
// little-endian 32-bit, followed by the stream and, when `chunkStarts` has any, the chunk index.
// The caller keeps the package below 4 GiB.
std::vector<std::uint8_t> BuildPackage(const std::vector<std::uint8_t>& zlibStream, std::uint32_t rawLength,
                                       const std::vector<std::uint32_t>& chunkStarts = {});

}  // namespace quillmar
