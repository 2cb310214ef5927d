#include "tools/pe/icon_file.h"

#include <algorithm>
#include <set>

#include "tools/pe/pe_image.h"

namespace quillmar {
namespace {

constexpr std::size_t kIconHeaderSize = 6;       // ICONDIR / GRPICONDIR: reserved, type, count
constexpr std::size_t kFileEntrySize = 16;       // ICONDIRENTRY: ends with the image's file offset
constexpr std::size_t kGroupEntrySize = 14;      // GRPICONDIRENTRY: ends with the image's RT_ICON id
constexpr std::uint16_t kIconType = 1;

bool IsType(const ResourceItem& item, std::uint32_t type) { return item.type.name.empty() && item.type.id == type; }

}  // namespace

bool ParseIconFile(const std::vector<std::uint8_t>& file, std::vector<IconImage>* images, std::string* error) {
  images->clear();
  if (file.size() < kIconHeaderSize || ReadU16(file, 0) != 0 || ReadU16(file, 2) != kIconType) {
    *error = "it is not an icon file (no .ico header)";
    return false;
  }
  const std::uint16_t count = ReadU16(file, 4);
  if (count == 0 || file.size() < kIconHeaderSize + kFileEntrySize * count) {
    *error = count == 0 ? "it holds no image" : "its directory is cut short";
    return false;
  }
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t at = kIconHeaderSize + kFileEntrySize * i;
    const std::uint32_t size = ReadU32(file, at + 8);
    const std::uint32_t offset = ReadU32(file, at + 12);
    if (size == 0 || offset > file.size() || size > file.size() - offset) {
      *error = "its image " + std::to_string(i + 1) + " lies outside the file";
      return false;
    }
    images->push_back({file[at], file[at + 1], file[at + 2], ReadU16(file, at + 4), ReadU16(file, at + 6),
                       std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + size)});
  }
  return true;
}

void ReplaceIconGroup(std::vector<ResourceItem>* items, std::uint32_t groupId, const std::vector<IconImage>& images) {
  // The old group's images go with it, and so does every language of the group.
  std::set<std::uint32_t> oldImages;
  std::uint32_t language = 0;
  for (const ResourceItem& item : *items) {
    if (!IsType(item, kResourceTypeIconGroup) || !item.name.name.empty() || item.name.id != groupId) continue;
    language = item.language;
    for (std::size_t at = kIconHeaderSize; at + kGroupEntrySize <= item.data.size(); at += kGroupEntrySize) {
      oldImages.insert(ReadU16(item.data, at + 12));
    }
  }
  items->erase(std::remove_if(items->begin(), items->end(),
                              [&](const ResourceItem& item) {
                                return item.name.name.empty() &&
                                       ((IsType(item, kResourceTypeIconGroup) && item.name.id == groupId) ||
                                        (IsType(item, kResourceTypeIcon) && oldImages.count(item.name.id) != 0));
                              }),
               items->end());
  std::set<std::uint32_t> used;
  for (const ResourceItem& item : *items) {
    if (IsType(item, kResourceTypeIcon) && item.name.name.empty()) used.insert(item.name.id);
  }

  std::vector<std::uint8_t> group(kIconHeaderSize + kGroupEntrySize * images.size(), 0);
  WriteU16(&group, 2, kIconType);
  WriteU16(&group, 4, static_cast<std::uint16_t>(images.size()));
  std::uint32_t nextId = 1;
  for (std::size_t i = 0; i < images.size(); ++i) {
    while (used.count(nextId) != 0) ++nextId;
    used.insert(nextId);
    const IconImage& image = images[i];
    const std::size_t at = kIconHeaderSize + kGroupEntrySize * i;
    group[at] = image.width;
    group[at + 1] = image.height;
    group[at + 2] = image.colorCount;
    WriteU16(&group, at + 4, image.planes);
    WriteU16(&group, at + 6, image.bitCount);
    WriteU32(&group, at + 8, static_cast<std::uint32_t>(image.data.size()));
    WriteU16(&group, at + 12, static_cast<std::uint16_t>(nextId));
    items->push_back({{kResourceTypeIcon, {}}, {nextId, {}}, language, 0, image.data});
  }
  items->push_back({{kResourceTypeIconGroup, {}}, {groupId, {}}, language, 0, group});
}

}  // namespace quillmar
