// The package's multi-byte fields: the headers and the indexes are little-endian, the zlib
// trailer big-endian (RFC 1950).
#pragma once

#include <cstdint>

namespace quillmar {

inline std::uint32_t ReadLittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint16_t ReadLittleEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint64_t ReadLittleEndian64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(ReadLittleEndian32(p)) | static_cast<std::uint64_t>(ReadLittleEndian32(p + 4)) << 32;
}

inline std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

}  // namespace quillmar
