// libdeflate's strongest level packs a few percent smaller than zlib's level 9 and is faster.
#include <libdeflate.h>

#include "tools/zlib_stream.h"

namespace quillmar {

constexpr int kLibdeflateLevel = 12;

std::string ZlibStreamCompressorName() { return "libdeflate level " + std::to_string(kLibdeflateLevel); }

bool CompressZlibStream(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* stream,
                        std::string* error) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kLibdeflateLevel);
  if (compressor == nullptr) {
    *error = "libdeflate could not allocate its compressor";
    return false;
  }
  stream->resize(libdeflate_zlib_compress_bound(compressor, size));
  const std::size_t written = libdeflate_zlib_compress(compressor, data, size, stream->data(), stream->size());
  libdeflate_free_compressor(compressor);
  if (written == 0) {
    *error = "libdeflate could not compress the archive";
    return false;
  }
  stream->resize(written);
  return true;
}

}  // namespace quillmar
