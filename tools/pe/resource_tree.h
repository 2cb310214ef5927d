// The resource section of a PE image as a flat list of resources, and back: the three-level
// directory (type, name, language) with its strings, data entries and data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pe/pe_image.h"

namespace quillmar {

constexpr std::uint32_t kResourceTypeIcon = 3;        // RT_ICON
constexpr std::uint32_t kResourceTypeRcData = 10;     // RT_RCDATA
constexpr std::uint32_t kResourceTypeIconGroup = 14;  // RT_GROUP_ICON
constexpr std::uint32_t kResourceTypeVersion = 16;    // RT_VERSION
constexpr std::uint32_t kResourceTypeManifest = 24;   // RT_MANIFEST

// A type or name of the directory: an integer identifier or, when `name` is not empty, a string.
struct ResourceKey {
  std::uint32_t id;      // the identifier when `name` is empty
  std::u16string name;   // the string as stored (resource compilers store names upper-cased)

  bool operator==(const ResourceKey&) const = default;
};

// One resource in one language.
struct ResourceItem {
  ResourceKey type;
  ResourceKey name;
  std::uint32_t language;          // LANGID
  std::uint32_t codePage;          // as stored in the data entry; 0 for most resources
  std::vector<std::uint8_t> data;  // the resource's bytes
  bool reserved = false;           // `data` is left out: `reservedSize` bytes written into the section later
  std::uint32_t reservedSize = 0;  // with `reserved`: the length of those bytes
};

// Reads the resource directory of `file` (its data directory 2) into `items`, in directory
// order. An image without resources gives an empty list. False with `error` set when the
// directory is damaged: offsets outside the section, a tree other than three levels deep.
bool ReadResourceItems(const std::vector<std::uint8_t>& file, const PeImage& image, std::vector<ResourceItem>* items,
                       std::string* error);

// Where the data of the first resource of integer type `type` and integer name `id` (any
// language) lie in `file`, without reading them. False when there is none or the directory is
// damaged.
bool FindResourceData(const std::vector<std::uint8_t>& file, const PeImage& image, std::uint32_t type, std::uint32_t id,
                      std::size_t* offset, std::uint32_t* size);

// Lays `items` out as a resource section that will sit at `sectionRva`: directories of all
// three levels first (named entries before integer ones, integer ones ascending, named ones in
// the order given), then the name strings, the data entries and the data, each datum aligned
// to 8 bytes. Items that share type, name and language must not occur twice.
// A `reserved` item (at most one) gets its data entry but no bytes: the section is
// returned without them, and `*reservedOffset` says where in the section they belong (the bytes
// returned from there on follow them). `dataOffsets`, when given, gets each item's data offset
// in the section (the reserved bytes counted), in the order of `items`.
std::vector<std::uint8_t> BuildResourceSection(const std::vector<ResourceItem>& items, std::uint32_t sectionRva,
                                               std::uint32_t* reservedOffset = nullptr,
                                               std::vector<std::uint32_t>* dataOffsets = nullptr);

}  // namespace quillmar
