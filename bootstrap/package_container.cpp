#include "bootstrap/package_container.h"

#include "inflate/adler32.h"
#include "inflate/inflate.h"

namespace quillmar {
namespace {

constexpr std::uint32_t kZlibMethodDeflate = 8;  // CM, the low 4 bits of CMF
constexpr std::uint32_t kZlibMaxWindowInfo = 7;  // CINFO, the high 4 bits of CMF: window 2^(CINFO + 8)
constexpr std::uint32_t kZlibPresetDictionary = 0x20;  // FDICT, bit 5 of FLG
constexpr std::uint32_t kZlibCheckDivisor = 31;  // FCHECK makes CMF * 256 + FLG a multiple of it

// Each byte is widened to unsigned before its shift, so a high byte of 0x80 or more cannot run
// into a sign bit.
std::uint32_t ReadLittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

}  // namespace

bool ReadPackageHeader(const std::uint8_t* data, std::uint32_t size, PackageHeader* header) {
  if (data == nullptr || size < kPackageHeaderSize) return false;
  if (ReadLittleEndian32(data + kPackageMagicOffset) != kPackageMagic) return false;
  header->magic = kPackageMagic;
  header->compressedLength = ReadLittleEndian32(data + kPackageCompressedLengthOffset);
  header->rawLength = ReadLittleEndian32(data + kPackageRawLengthOffset);
  header->reserved = ReadLittleEndian32(data + kPackageReservedOffset);
  return true;
}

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

// For example, 0x78 0x9C passes: method 8, window info 7, 120 * 256 + 156 = 30876 = 31 * 996, and
// bit 5 clear.
bool ZlibHeaderAcceptable(std::uint8_t cmf, std::uint8_t flg) {
  return (cmf & 0x0F) == kZlibMethodDeflate && (cmf >> 4) <= kZlibMaxWindowInfo &&
         (static_cast<std::uint32_t>(cmf) * 256 + flg) % kZlibCheckDivisor == 0 && (flg & kZlibPresetDictionary) == 0;
}

ZlibStreamVerdict DecodeZlibStream(const std::uint8_t* stream, std::uint32_t length, std::uint8_t* output,
                                   std::uint32_t rawLength) {
  if (length < kZlibFramingSize) return ZlibStreamVerdict::kTooShort;
  if (!ZlibHeaderAcceptable(stream[0], stream[1])) {
    const bool framedWell = (stream[0] & 0x0F) == kZlibMethodDeflate && (stream[0] >> 4) <= kZlibMaxWindowInfo &&
                            (static_cast<std::uint32_t>(stream[0]) * 256 + stream[1]) % kZlibCheckDivisor == 0;
    return framedWell ? ZlibStreamVerdict::kPresetDictionary : ZlibStreamVerdict::kBadHeader;
  }
  std::uint64_t produced = 0;
  std::uint32_t adler = kAdler32Start;
  if (!InflateRawWithAdler32(stream + kZlibHeaderSize, length - kZlibFramingSize, output, rawLength, &produced, &adler)) {
    return ZlibStreamVerdict::kDamagedData;
  }
  if (produced != rawLength) return ZlibStreamVerdict::kShortOfRawLength;
  if (adler != ReadZlibTrailer(stream, length)) return ZlibStreamVerdict::kChecksumMismatch;
  return ZlibStreamVerdict::kDecoded;
}

std::uint32_t ReadZlibTrailer(const std::uint8_t* stream, std::uint32_t length) {
  return ReadBigEndian32(stream + length - kZlibTrailerSize);
}

bool InflateZlibStream(const std::uint8_t* stream, std::uint32_t length, std::uint8_t* output, std::uint32_t rawLength) {
  return DecodeZlibStream(stream, length, output, rawLength) == ZlibStreamVerdict::kDecoded;
}

}  // namespace quillmar
