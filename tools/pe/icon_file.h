// Icon files (.ico) and icon groups: the images of a file become RT_ICON resources, and the file's
// directory the RT_GROUP_ICON resource that names them by id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pe/resource_tree.h"

namespace quillmar {

// One image of an icon file, with its directory entry's fields.
struct IconImage {
  std::uint8_t width;       // 0 stands for 256
  std::uint8_t height;      // 0 stands for 256
  std::uint8_t colorCount;
  std::uint16_t planes;
  std::uint16_t bitCount;
  std::vector<std::uint8_t> data;  // the image as stored (a DIB or a PNG)
};

// Reads an .ico file: the 6-byte header (reserved 0, type 1, count), the 16-byte entries, their
// images. False with `error` set when it is no icon file or an image lies outside it.
bool ParseIconFile(const std::vector<std::uint8_t>& file, std::vector<IconImage>* images, std::string* error);

// Replaces icon group `groupId` in `items` (and the RT_ICON images it named) with `images`,
// stored as RT_ICON resources under ids that no other icon uses, in the language of the group
// it replaces (language neutral when there was none).
void ReplaceIconGroup(std::vector<ResourceItem>* items, std::uint32_t groupId, const std::vector<IconImage>& images);

}  // namespace quillmar
