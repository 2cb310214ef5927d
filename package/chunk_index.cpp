#include "package/chunk_index.h"

#include "package/byte_order.h"

namespace quillmar {

bool ReadChunkIndex(const std::uint8_t* package, std::uint32_t size, const PackageHeader& header, ChunkIndex* index) {
  const std::uint64_t start = std::uint64_t{kPackageHeaderSize} + header.compressedLength;
  if (header.compressedLength < kZlibFramingSize || start + kChunkIndexHeaderSize > size) return false;
  const std::uint8_t* at = package + start;
  if (ReadLittleEndian32(at) != kChunkIndexMagic) return false;
  const std::uint32_t chunkRawSize = ReadLittleEndian32(at + kChunkIndexRawSizeOffset);
  const std::uint32_t boundaries = ReadLittleEndian32(at + kChunkIndexBoundaryCountOffset);
  if (chunkRawSize < kChunkIndexSmallestChunk || boundaries == 0) return false;
  if (start + kChunkIndexHeaderSize + std::uint64_t{boundaries} * kChunkIndexEntrySize > size) return false;
  const std::uint64_t chunks = (std::uint64_t{header.rawLength} + chunkRawSize - 1) / chunkRawSize;
  if (chunks != std::uint64_t{boundaries} + 1) return false;
  const std::uint32_t deflateLength = header.compressedLength - kZlibFramingSize;
  const std::uint8_t* offsets = at + kChunkIndexHeaderSize;
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i < boundaries; ++i) {
    const std::uint32_t offset = ReadLittleEndian32(offsets + std::size_t{i} * kChunkIndexEntrySize);
    if (offset <= previous || offset >= deflateLength) return false;
    previous = offset;
  }
  index->chunkRawSize = chunkRawSize;
  index->chunkCount = boundaries + 1;
  index->deflateLength = deflateLength;
  index->offsets = offsets;
  return true;
}

std::uint32_t ChunkStart(const ChunkIndex& index, std::uint32_t chunk) {
  return chunk == 0 ? 0 : ReadLittleEndian32(index.offsets + std::size_t{chunk - 1} * kChunkIndexEntrySize);
}

std::uint32_t ChunkEnd(const ChunkIndex& index, std::uint32_t chunk) {
  return chunk + 1 == index.chunkCount ? index.deflateLength : ChunkStart(index, chunk + 1);
}

bool ReadPieceIndex(const std::uint8_t* package, std::uint32_t size, const Package2Header& header, PieceIndex* index) {
  const std::uint64_t start = std::uint64_t{kPackage2HeaderSize} + header.dataLength;
  if (header.dataLength > size || start + kPieceIndexHeaderSize > size) return false;
  const std::uint8_t* at = package + start;
  if (ReadLittleEndian32(at) != kPieceIndexMagic) return false;
  const std::uint64_t chunkRawSize = ReadLittleEndian64(at + kPieceIndexRawSizeOffset);
  const std::uint64_t boundaries = ReadLittleEndian64(at + kPieceIndexBoundaryCountOffset);
  if (chunkRawSize < kChunkIndexSmallestChunk || chunkRawSize != header.pieceRawSize || boundaries == 0) return false;
  if (boundaries > (size - start - kPieceIndexHeaderSize) / kPieceIndexEntrySize) return false;
  const std::uint64_t pieces = header.rawLength / chunkRawSize + (header.rawLength % chunkRawSize != 0 ? 1 : 0);
  if (pieces != boundaries + 1) return false;
  const std::uint8_t* offsets = at + kPieceIndexHeaderSize;
  std::uint64_t previous = 0;
  for (std::uint64_t i = 0; i < boundaries; ++i) {
    const std::uint64_t offset = ReadLittleEndian64(offsets + i * kPieceIndexEntrySize);
    if (offset <= previous || offset >= header.dataLength) return false;
    previous = offset;
  }
  index->chunkRawSize = chunkRawSize;
  index->pieceCount = boundaries + 1;
  index->dataLength = header.dataLength;
  index->offsets = offsets;
  return true;
}

std::uint64_t PieceStart(const PieceIndex& index, std::uint64_t piece) {
  return piece == 0 ? 0 : ReadLittleEndian64(index.offsets + (piece - 1) * kPieceIndexEntrySize);
}

std::uint64_t PieceEnd(const PieceIndex& index, std::uint64_t piece) {
  return piece + 1 == index.pieceCount ? index.dataLength : PieceStart(index, piece + 1);
}

}  // namespace quillmar
