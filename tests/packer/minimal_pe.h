// The smallest PE images the packer reads as programs: headers only, no sections. Enough for
// the installer check; Windows would not run them.
#pragma once

#include <cstdint>
#include <string>

namespace quillmar::test {

struct MinimalPeFields {
  std::uint16_t machine = 0x8664;          // IMAGE_FILE_MACHINE_AMD64
  bool pe32Plus = true;                    // 64-bit optional header
  std::uint16_t characteristics = 0x0022;  // executable image, large-address aware
  std::uint16_t subsystem = 2;             // Windows GUI
};

inline std::string MinimalPe(const MinimalPeFields& fields = {}) {
  const std::size_t peOffset = 0x40;
  const std::size_t optionalSize = fields.pe32Plus ? 240 : 224;
  std::string image(peOffset + 4 + 20 + optionalSize, '\0');
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    image[at] = static_cast<char>(v & 0xFF);
    image[at + 1] = static_cast<char>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  image[0] = 'M';
  image[1] = 'Z';
  put32(0x3C, peOffset);
  image.replace(peOffset, 4, std::string("PE\0\0", 4));
  const std::size_t coff = peOffset + 4;
  put16(coff, fields.machine);
  put16(coff + 16, static_cast<std::uint16_t>(optionalSize));
  put16(coff + 18, fields.characteristics);
  const std::size_t optional = coff + 20;
  put16(optional, fields.pe32Plus ? 0x20B : 0x10B);
  put32(optional + 32, 0x1000);  // section alignment
  put32(optional + 36, 0x200);   // file alignment
  put32(optional + 60, 0x200);   // size of headers
  put16(optional + 68, fields.subsystem);
  put32(optional + (fields.pe32Plus ? 108 : 92), 16);  // data directories
  return image;
}

}  // namespace quillmar::test
