// A small icon file for the branding tests: two images of distinct sizes whose bytes tell them
// apart (PNG-signed, as the larger images of an icon are stored).
#pragma once

#include <cstdint>
#include <vector>

namespace quillmar {

struct TestIconImage {
  std::uint8_t size;  // width and height; 0 stands for 256
  std::vector<std::uint8_t> data;
};

inline std::vector<TestIconImage> TestIconImages() {
  std::vector<TestIconImage> images = {{48, std::vector<std::uint8_t>(3000)}, {0, std::vector<std::uint8_t>(5001)}};
  for (std::size_t k = 0; k < images.size(); ++k) {
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (std::size_t i = 0; i < images[k].data.size(); ++i) images[k].data[i] = static_cast<std::uint8_t>(i * (k + 3) + k);
    for (std::size_t i = 0; i < 8; ++i) images[k].data[i] = signature[i];
  }
  return images;
}

// The .ico file of TestIconImages(): header, 16-byte entries, then the images.
inline std::vector<std::uint8_t> TestIconFile() {
  const std::vector<TestIconImage> images = TestIconImages();
  std::vector<std::uint8_t> file = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (const TestIconImage& image : images) {
    file.insert(file.end(), {image.size, image.size, 0, 0, 1, 0, 32, 0});
    put32(static_cast<std::uint32_t>(image.data.size()));
    put32(offset);
    offset += static_cast<std::uint32_t>(image.data.size());
  }
  for (const TestIconImage& image : images) file.insert(file.end(), image.data.begin(), image.data.end());
  return file;
}

}  // namespace quillmar
