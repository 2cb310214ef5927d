#include "package/package_writer.h"

namespace quillmar {
namespace {

void PutLittleEndian32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

void PutPackageHeader(std::uint8_t (&header)[kPackageHeaderSize], std::uint32_t compressedLength,
                      std::uint32_t rawLength) {
  PutLittleEndian32(header + kPackageMagicOffset, kPackageMagic);
  PutLittleEndian32(header + kPackageCompressedLengthOffset, compressedLength);
  PutLittleEndian32(header + kPackageRawLengthOffset, rawLength);
  PutLittleEndian32(header + kPackageReservedOffset, 0);
}

std::vector<std::uint8_t> ChunkIndexBytes(const std::vector<std::uint32_t>& chunkStarts, std::uint32_t chunkRawSize) {
  if (chunkStarts.empty()) return {};
  std::vector<std::uint8_t> index(kChunkIndexHeaderSize + kChunkIndexEntrySize * chunkStarts.size());
  PutLittleEndian32(index.data(), kChunkIndexMagic);
  PutLittleEndian32(index.data() + kChunkIndexRawSizeOffset, chunkRawSize);
  PutLittleEndian32(index.data() + kChunkIndexBoundaryCountOffset, static_cast<std::uint32_t>(chunkStarts.size()));
  for (std::size_t i = 0; i < chunkStarts.size(); ++i) {
    PutLittleEndian32(index.data() + kChunkIndexHeaderSize + kChunkIndexEntrySize * i, chunkStarts[i]);
  }
  return index;
}

}  // namespace quillmar
