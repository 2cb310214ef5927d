// The compression of the archive into one zlib stream (RFC 1950, no preset dictionary).
//
// The default splits the data into chunks of kCompressionChunkSize bytes that are compressed
// independently on all cores, each starting with an empty window and ending byte-aligned with an
// empty stored block (a sync flush), so that the pieces join into one DEFLATE stream and each can
// also be decoded on its own; only the last one ends with the final block. Where each chunk
// begins is what the package's chunk index tells the bootstrap.
// The Adler-32 of the whole data is combined from the chunks' sums. The chunking does not depend
// on the number of threads, so the bytes do not either. --best compresses the whole data in one
// piece on one thread at the library's strongest setting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/package_format.h"

namespace quillmar {

constexpr std::size_t kCompressionChunkSize = 1u << 20;

struct CompressionSettings {
  bool best = false;     // one piece, one thread, the strongest setting
  unsigned threads = 0;  // threads for the chunks; 0: one per core
  PackageCodec codec = PackageCodec::kDeflate;  // the package's form: a zlib stream or LZMA2 pieces
};

// The library, level and threads, for the summary ("libdeflate level 10 on 16 threads").
std::string ZlibStreamCompressorName(const CompressionSettings& settings);

// Compresses data[0 .. size) into `stream`: the 2-byte header, the DEFLATE data and the
// Adler-32 trailer. `chunkStarts`, when set, receives where each chunk after the first begins in
// the DEFLATE data (none with --best or for one chunk). `progress`, when set, is called on the
// calling thread now and then with the number of input bytes compressed so far. False with
// `error` set when the library fails.
bool CompressZlibStream(const std::uint8_t* data, std::size_t size, const CompressionSettings& settings,
                        std::vector<std::uint8_t>* stream, std::vector<std::uint32_t>* chunkStarts, std::string* error,
                        const std::function<void(std::uint64_t)>& progress = nullptr);

}  // namespace quillmar
