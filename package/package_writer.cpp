#include "package/package_writer.h"

namespace quillmar {
namespace {

void PutLittleEndian32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutLittleEndian64(std::uint8_t* p, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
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

void PutPackage2Header(std::uint8_t (&header)[kPackage2HeaderSize], std::uint64_t rawLength, std::uint64_t dataLength,
                       std::uint32_t adler32, std::uint16_t filter, std::uint64_t pieceRawSize) {
  PutLittleEndian32(header, kPackage2Magic);
  header[kPackage2VersionOffset] = static_cast<std::uint8_t>(kPackageFormatVersion);
  header[kPackage2VersionOffset + 1] = static_cast<std::uint8_t>(kPackageFormatVersion >> 8);
  header[kPackage2CodecOffset] = static_cast<std::uint8_t>(kPackageCodecLzma2);
  header[kPackage2CodecOffset + 1] = static_cast<std::uint8_t>(kPackageCodecLzma2 >> 8);
  PutLittleEndian64(header + kPackage2RawLengthOffset, rawLength);
  PutLittleEndian64(header + kPackage2DataLengthOffset, dataLength);
  PutLittleEndian32(header + kPackage2Adler32Offset, adler32);
  header[kPackage2FilterOffset] = static_cast<std::uint8_t>(filter);
  header[kPackage2FilterOffset + 1] = static_cast<std::uint8_t>(filter >> 8);
  header[kPackage2ReservedOffset] = 0;
  header[kPackage2ReservedOffset + 1] = 0;
  PutLittleEndian64(header + kPackage2PieceRawSizeOffset, pieceRawSize);
}

std::vector<std::uint8_t> PieceIndexBytes(const std::vector<std::uint64_t>& pieceStarts, std::uint64_t chunkRawSize) {
  if (pieceStarts.empty()) return {};
  std::vector<std::uint8_t> index(kPieceIndexHeaderSize + kPieceIndexEntrySize * pieceStarts.size());
  PutLittleEndian32(index.data(), kPieceIndexMagic);
  PutLittleEndian32(index.data() + 4, 0);
  PutLittleEndian64(index.data() + kPieceIndexRawSizeOffset, chunkRawSize);
  PutLittleEndian64(index.data() + kPieceIndexBoundaryCountOffset, pieceStarts.size());
  for (std::size_t i = 0; i < pieceStarts.size(); ++i) {
    PutLittleEndian64(index.data() + kPieceIndexHeaderSize + kPieceIndexEntrySize * i, pieceStarts[i]);
  }
  return index;
}

}  // namespace quillmar
