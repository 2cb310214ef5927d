// The package as the packer writes it and the bootstrap reads it: resource RT_RCDATA 101 holding
// a 16-byte header followed by a zlib stream (RFC 1950) of a tar archive whose root holds the
// installer. Both sides include this header and nothing else defines these values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "resources/resource_ids.h"

namespace quillmar {

constexpr std::uint32_t kPackageMagic = 0x4B424D51;   // "QMBK" read as a little-endian word
constexpr std::uint32_t kPackageHeaderSize = 16;      // magic, compressedLength, rawLength, reserved

// Offsets of the header's little-endian 32-bit fields.
constexpr std::size_t kPackageMagicOffset = 0;
constexpr std::size_t kPackageCompressedLengthOffset = 4;  // bytes of the zlib stream, framing included
constexpr std::size_t kPackageRawLengthOffset = 8;         // exact length of the tar archive
constexpr std::size_t kPackageReservedOffset = 12;         // 0, never read

// The zlib framing around the DEFLATE data.
constexpr std::uint32_t kZlibHeaderSize = 2;   // CMF and FLG
constexpr std::uint32_t kZlibTrailerSize = 4;  // Adler-32 of the decompressed data, big-endian
constexpr std::uint32_t kZlibFramingSize = kZlibHeaderSize + kZlibTrailerSize;

// Behind the zlib stream, inside the same resource, the packer puts the chunk index when the
// DEFLATE data are a run of chunks that can each be decoded on their own: every chunk but the
// last holds exactly chunkRawSize archive bytes, starts with an empty window (no match reaches
// before its first byte), ends byte-aligned after an empty stored block and holds no final
// block; the last one ends with the final block. The index only lets the bootstrap decode the
// chunks on several threads: a package without one, or with one that does not hold, decodes
// as one stream and gets the same verdict. Little-endian fields:
//   0  "QMCI"
//   4  chunkRawSize     archive bytes per chunk (the last chunk holds the rest)
//   8  boundaryCount    chunks - 1
//  12  boundaryCount offsets, ascending: where each chunk after the first begins, in bytes from
//      the start of the DEFLATE data (just behind the 2-byte zlib header)
constexpr std::uint32_t kChunkIndexMagic = 0x49434D51;  // "QMCI" read as a little-endian word
constexpr std::uint32_t kChunkIndexHeaderSize = 12;     // magic, chunkRawSize, boundaryCount
constexpr std::size_t kChunkIndexRawSizeOffset = 4;
constexpr std::size_t kChunkIndexBoundaryCountOffset = 8;
constexpr std::uint32_t kChunkIndexEntrySize = 4;       // one boundary offset
constexpr std::uint32_t kChunkIndexSmallestChunk = 1u << 16;  // smaller chunks are not worth a thread

// The program at the root of the archive that the bootstrap starts, as the archive names it
// (ASCII) and as a path component on the platform.
constexpr char kInstallerFileName[] = "QuillmarInstaller.exe";

namespace package_format_detail {
constexpr std::size_t kInstallerFileNameLength = sizeof(kInstallerFileName);
constexpr std::array<char16_t, kInstallerFileNameLength> Widen() {
  std::array<char16_t, kInstallerFileNameLength> wide{};
  for (std::size_t i = 0; i < kInstallerFileNameLength; ++i) wide[i] = static_cast<char16_t>(kInstallerFileName[i]);
  return wide;
}
constexpr std::array<char16_t, kInstallerFileNameLength> kWide = Widen();
}  // namespace package_format_detail

constexpr const char16_t* kInstallerFileNameWide = package_format_detail::kWide.data();

}  // namespace quillmar
