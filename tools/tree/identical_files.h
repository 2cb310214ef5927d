// Files of the runtime tree that hold the same bytes, stored once: each later one becomes a hard
// link member that names the first, and the bootstrap writes the first one's bytes again under
// its name. Only files that share their size with another are read, each through OpenTreeFile
// (a file swapped since the listing is refused); a digest of the bytes picks the candidates and
// a comparison of the bytes themselves makes sure. Empty files stay files: a link would take
// the same header block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tree/runtime_tree.h"

namespace quillmar {

// The digest of no bytes; ExtendContentDigest adds bytes to a digest, in order.
constexpr std::uint64_t kEmptyContentDigest = 1;

// CRC-32 of the bytes in the high half, Adler-32 in the low half.
std::uint64_t ExtendContentDigest(std::uint64_t digest, const std::uint8_t* data, std::size_t size);

// Makes every file of `tree` whose bytes equal an earlier file's a link to the first file with
// those bytes (its linkName; that file gets hasCopies, and each file read keeps its digest),
// counts them in linkCount and takes their data out of archiveSize. Two names of one file (a
// hard link in the tree, or a followed symbolic link) are identical without a comparison. False
// with a refusal added to `refusals` for each file that cannot be read; nothing is linked then.
bool StoreIdenticalFilesOnce(RuntimeTree* tree, std::vector<std::string>* refusals);

}  // namespace quillmar
