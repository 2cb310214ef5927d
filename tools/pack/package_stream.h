// The package written straight into the output file while the tree is read: one thread reads
// the tree's files in archive order into chunks of the tar archive, the compression threads
// deflate the chunks as they fill, and the calling thread writes the compressed chunks in order.
// At most one chunk per compression thread and a few more are held at any time, so memory does
// not grow with the tree.
// The chunks are the ones CompressZlibStream cuts (kCompressionChunkSize bytes of the archive),
// so the bytes are the same as compressing the whole archive at once, for any thread count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/tree/runtime_tree.h"
#include "tools/pack/zlib_stream.h"
#include "tools/pe/sha256.h"

namespace quillmar {

struct PackageStreamSettings {
  CompressionSettings compression;
  std::uint64_t fileOffset = 0;  // where the package (its 16-byte header first) goes in the file
  std::size_t checksumOffset = SIZE_MAX;  // the PE CheckSum field's file offset, for the checksum words
  std::function<void(std::uint64_t)> progress;  // archive bytes written so far, called now and then
  const TreeEntry* openEntry = nullptr;  // an entry whose file is open already (read before), or null
  TreeFile openFile;                     // its handle, read from here instead of opening it again
};

struct PackageStreamResult {
  std::uint64_t archiveSize = 0;    // the tar archive's bytes (the header's rawLength)
  std::uint64_t packageSize = 0;    // header and zlib stream
  std::uint64_t checksumWords = 0;  // PeChecksumWords of the package's bytes at their file offsets
  Sha256Digest packageDigest{};     // PackageDigestOf the package's bytes (setup_record.h)
};

// Reads one listed file of the tree whole, through OpenTreeFile, and leaves it open in `held`
// (so the package is made from the same file). False with `error` set ("\"NAME\": reason")
// when it is refused or cannot be read.
bool ReadTreeEntry(const TreeEntry& entry, std::vector<std::uint8_t>* bytes, HeldTreeFile* held, std::string* error);

// Writes the package of `tree` into `file` at settings.fileOffset: the zlib stream of the tar
// archive behind a 16-byte header that is written last, and the chunk index behind the stream
// when it has more than one chunk. Each file is read through
// OpenTreeFile, so what is not the file the listing saw is refused. With compression.best the
// archive is held whole (libdeflate has no streaming mode) and compressed on one thread. False
// with `error` set ("\"NAME\": reason" for a tree file) when a file is refused or cannot be
// read, the compressor fails, the stream would be 4 GiB or more, or the file cannot be written.
bool WritePackageStream(const RuntimeTree& tree, std::FILE* file, const PackageStreamSettings& settings,
                        PackageStreamResult* result, std::string* error);

}  // namespace quillmar
