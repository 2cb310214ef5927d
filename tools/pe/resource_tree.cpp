/*
 * Reads the three-level resource directory of a PE image into a flat list of resources and lays
 * such a list out as a section again. Reading goes through WalkResources, which nests ForEachEntry
 * three times and hands each resource to a callback: ReadResourceItems copies the data there,
 * FindResourceData only notes its place. Building groups and sorts the items, sizes the parts,
 * then fills a zeroed buffer. Directory and string offsets count from the root directory, whereas
 * a data entry holds an RVA.
 */
#include "tools/pe/resource_tree.h"

#include <algorithm>
#include <cstring>

namespace quillmar {
namespace {

constexpr std::uint32_t kDirectoryHeaderSize = 16;  // IMAGE_RESOURCE_DIRECTORY
constexpr std::uint32_t kDirectoryEntrySize = 8;    // IMAGE_RESOURCE_DIRECTORY_ENTRY
constexpr std::uint32_t kDataEntrySize = 16;        // IMAGE_RESOURCE_DATA_ENTRY
constexpr std::uint32_t kHighBit = 0x80000000u;     // name is a string / offset is a subdirectory

// Holds references, so the file and the image must outlive the reader. Adding `base` turns an
// offset counted from the root into a file position; `extent` bounds that offset beforehand.
struct ResourceReader {
  const std::vector<std::uint8_t>& file;
  const PeImage& image;
  std::size_t base;       // file offset of the root directory
  std::uint32_t extent;   // bytes of the section from the root on
  std::string* error;
};

// Subtracting after the first comparison avoids a sum that could wrap. With an extent of 0x1F0,
// offset 0x1E8 and length 8 just fit, while offset 0xFFFFFFF8 fails although adding 8 to it would
// give 0 in 32 bits.
bool Inside(const ResourceReader& reader, std::uint32_t offset, std::uint32_t length) {
  return offset <= reader.extent && length <= reader.extent - offset;
}

bool ReadKey(const ResourceReader& reader, std::uint32_t nameField, ResourceKey* key) {
  key->id = 0;
  key->name.clear();
  if ((nameField & kHighBit) == 0) {
    key->id = nameField;
    return true;
  }
  // The low 31 bits are the offset of a 16-bit count followed by that many UTF-16 units. A field
  // of 0x80000048 points at 0x48, and a count of 3 there needs 2 + 6 bytes inside the extent.
  const std::uint32_t offset = nameField & ~kHighBit;
  if (!Inside(reader, offset, 2)) return false;
  const std::uint16_t length = ReadU16(reader.file, reader.base + offset);
  if (!Inside(reader, offset + 2, 2u * length)) return false;
  for (std::uint16_t i = 0; i < length; ++i) {
    key->name.push_back(static_cast<char16_t>(ReadU16(reader.file, reader.base + offset + 2 + 2 * i)));
  }
  return true;
}

// Calls `visit(key, target)` for each entry of the directory at `offset`.
template <typename Visit>
bool ForEachEntry(const ResourceReader& reader, std::uint32_t offset, Visit visit) {
  // Header and entry table are both checked before an entry is read, so the loop needs no bounds
  // check of its own. The first false, from a key or from `visit`, ends the loop and is passed on
  // without a message.
  if (!Inside(reader, offset, kDirectoryHeaderSize)) return false;
  const std::size_t at = reader.base + offset;
  // Named and integer entries have separate 16-bit counts but share one table. The sum is at most
  // 131070, so the table size below, at most 1048560 bytes, cannot overflow.
  const std::uint32_t count = static_cast<std::uint32_t>(ReadU16(reader.file, at + 12)) + ReadU16(reader.file, at + 14);
  if (!Inside(reader, offset + kDirectoryHeaderSize, count * kDirectoryEntrySize)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = at + kDirectoryHeaderSize + i * kDirectoryEntrySize;
    ResourceKey key;
    if (!ReadKey(reader, ReadU32(reader.file, entry), &key)) return false;
    if (!visit(key, ReadU32(reader.file, entry + 4))) return false;
  }
  return true;
}

// Returns false so that a callback can set the message and stop the walk in one statement.
bool Damaged(const ResourceReader& reader, const char* what) {
  *reader.error = std::string("its resource directory is damaged: ") + what;
  return false;
}

// With alignment 8, 93 becomes 96 and 96 stays 96. `alignment` must not be 0.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Items grouped by type, then name, in the directory's order.
struct NameGroup {
  ResourceKey key;
  // Pointers into the list given to GroupItems, which must stay alive and unmoved while the groups
  // are in use.
  std::vector<const ResourceItem*> languages;  // ascending language
};
struct TypeGroup {
  ResourceKey key;
  std::vector<NameGroup> names;
};

// Named entries come first, in the order given; integer entries follow, ascending.
bool KeyOrder(const ResourceKey& a, const ResourceKey& b) {
  // Two named keys compare as equal, so the sort has to be stable to keep their given order. The
  // keys 16, "B", 3, "A" come out as "B", "A", 3, 16.
  if (a.name.empty() != b.name.empty()) return !a.name.empty();
  if (a.name.empty()) return a.id < b.id;
  return false;
}

std::vector<TypeGroup> GroupItems(const std::vector<ResourceItem>& items) {
  std::vector<TypeGroup> types;
  for (const ResourceItem& item : items) {
    // The search covers all groups so far, so items of one type need not be adjacent. The iterator
    // returned by insert replaces the old one, which the insertion may have invalidated.
    auto type = std::find_if(types.begin(), types.end(), [&](const TypeGroup& g) { return g.key == item.type; });
    if (type == types.end()) type = types.insert(types.end(), TypeGroup{item.type, {}});
    auto name = std::find_if(type->names.begin(), type->names.end(), [&](const NameGroup& g) { return g.key == item.name; });
    if (name == type->names.end()) name = type->names.insert(type->names.end(), NameGroup{item.name, {}});
    name->languages.push_back(&item);
  }
  std::stable_sort(types.begin(), types.end(), [](const TypeGroup& a, const TypeGroup& b) { return KeyOrder(a.key, b.key); });
  for (TypeGroup& type : types) {
    std::stable_sort(type.names.begin(), type.names.end(),
                     [](const NameGroup& a, const NameGroup& b) { return KeyOrder(a.key, b.key); });
    for (NameGroup& name : type.names) {
      std::stable_sort(name.languages.begin(), name.languages.end(),
                       [](const ResourceItem* a, const ResourceItem* b) { return a->language < b->language; });
    }
  }
  return types;
}

void PutU16(std::vector<std::uint8_t>* out, std::size_t at, std::uint16_t value) { WriteU16(out, at, value); }
void PutU32(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t value) { WriteU32(out, at, value); }

// Writes a directory header at `at` with `named` string entries and `numbered` integer ones.
void PutDirectoryHeader(std::vector<std::uint8_t>* out, std::uint32_t at, std::size_t named, std::size_t numbered) {
  // The other header fields keep the zeros of the buffer. These two counts are the ones
  // ForEachEntry adds up.
  PutU16(out, at + 12, static_cast<std::uint16_t>(named));
  PutU16(out, at + 14, static_cast<std::uint16_t>(numbered));
}

template <typename Group>
std::size_t CountNamed(const std::vector<Group>& groups) {
  return static_cast<std::size_t>(std::count_if(groups.begin(), groups.end(), [](const Group& g) { return !g.key.name.empty(); }));
}

// Calls `visit(type, name, language, codePage, dataOffset, size)` for each resource of the
// image's resource directory, in directory order, with its data's place in the file. False with
// `error` set when the directory is damaged (an image without one has no resources).
template <typename Visit>
bool WalkResources(const std::vector<std::uint8_t>& file, const PeImage& image, std::string* error, Visit visit) {
  if (image.dataDirectories.size() <= kDataDirectoryResource) return true;
  const PeDataDirectory directory = image.dataDirectories[kDataDirectoryResource];
  if (directory.address == 0 && directory.size == 0) return true;
  const PeSection* section = SectionHoldingRva(image, directory.address);
  if (section == nullptr) {
    *error = "its resource directory lies in no section";
    return false;
  }
  // The part of a section beyond its raw data exists only in memory, so a root there cannot be
  // read from the file. A root 0x10 into a section with 0x200 raw bytes leaves an extent of 0x1F0.
  const std::uint32_t within = directory.address - section->virtualAddress;
  if (within >= section->sizeOfRawData) {
    *error = "its resource directory has no file data";
    return false;
  }
  ResourceReader reader{file, image, section->pointerToRawData + within, section->sizeOfRawData - within, error};

  // The nesting fixes the depth at three, so an entry pointing back to an earlier table cannot
  // make the walk endless. Targets must have the high bit set on the first two levels and clear on
  // the third.
  bool ok = ForEachEntry(reader, 0, [&](const ResourceKey& type, std::uint32_t typeTarget) {
    if ((typeTarget & kHighBit) == 0) return Damaged(reader, "a type entry is not a directory");
    return ForEachEntry(reader, typeTarget & ~kHighBit, [&](const ResourceKey& name, std::uint32_t nameTarget) {
      if ((nameTarget & kHighBit) == 0) return Damaged(reader, "a name entry is not a directory");
      return ForEachEntry(reader, nameTarget & ~kHighBit, [&](const ResourceKey& language, std::uint32_t dataTarget) {
        if ((dataTarget & kHighBit) != 0 || !language.name.empty()) {
          return Damaged(reader, "a language entry is not a data entry");
        }
        if (!Inside(reader, dataTarget, kDataEntrySize)) return Damaged(reader, "a data entry lies outside the section");
        const std::size_t entry = reader.base + dataTarget;
        const std::uint32_t dataRva = ReadU32(file, entry);
        const std::uint32_t size = ReadU32(file, entry + 4);
        std::size_t dataOffset;
        // The data are addressed by RVA and need not lie in the directory's section, so the place
        // is resolved through the image and not against the reader's extent.
        if (!RvaToFileOffset(image, dataRva, size, &dataOffset)) return Damaged(reader, "a resource's data lies outside the file");
        visit(type, name, language.id, ReadU32(file, entry + 8), dataOffset, size);
        return true;
      });
    });
  });
  // Failed bounds checks in ForEachEntry and ReadKey leave no message, so one is filled in here.
  // `error` should come in empty, since an older text would be kept.
  if (!ok && error->empty()) *error = "its resource directory is damaged: a table lies outside the section";
  return ok;
}

}  // namespace

bool ReadResourceItems(const std::vector<std::uint8_t>& file, const PeImage& image, std::vector<ResourceItem>* items,
                       std::string* error) {
  items->clear();
  // When the walk fails, the items read before the damage stay in the list, so the return value
  // decides whether it is complete.
  return WalkResources(file, image, error,
                       [&](const ResourceKey& type, const ResourceKey& name, std::uint32_t language, std::uint32_t codePage,
                           std::size_t dataOffset, std::uint32_t size) {
                         items->push_back({type, name, language, codePage,
                                           std::vector<std::uint8_t>(file.begin() + dataOffset, file.begin() + dataOffset + size)});
                       });
}

bool FindResourceData(const std::vector<std::uint8_t>& file, const PeImage& image, std::uint32_t type, std::uint32_t id,
                      std::size_t* offset, std::uint32_t* size) {
  bool found = false;
  std::string ignored;
  const bool read = WalkResources(file, image, &ignored,
                                  [&](const ResourceKey& t, const ResourceKey& n, std::uint32_t, std::uint32_t, std::size_t at,
                                      std::uint32_t length) {
                                    // The callback cannot stop the walk, so `found` keeps a later
                                    // language from replacing the first match. Damage after the
                                    // match still makes the result false, with `offset` and `size`
                                    // already written.
                                    if (found || !t.name.empty() || t.id != type || !n.name.empty() || n.id != id) return;
                                    found = true;
                                    *offset = at;
                                    *size = length;
                                  });
  return read && found;
}

std::vector<std::uint8_t> BuildResourceSection(const std::vector<ResourceItem>& items, std::uint32_t sectionRva,
                                               std::uint32_t* reservedOffset, std::vector<std::uint32_t>* dataOffsets) {
  const std::vector<TypeGroup> types = GroupItems(items);

  // Sizes of the parts, in the order they are laid out.
  std::uint32_t directoryBytes = kDirectoryHeaderSize + kDirectoryEntrySize * static_cast<std::uint32_t>(types.size());
  std::uint32_t stringBytes = 0;
  for (const TypeGroup& type : types) {
    // A string is stored once per group, not shared: a name used under two types counts twice.
    // keyField has to write exactly what is counted here.
    if (!type.key.name.empty()) stringBytes += 2 + 2 * static_cast<std::uint32_t>(type.key.name.size());
    directoryBytes += kDirectoryHeaderSize + kDirectoryEntrySize * static_cast<std::uint32_t>(type.names.size());
    for (const NameGroup& name : type.names) {
      if (!name.key.name.empty()) stringBytes += 2 + 2 * static_cast<std::uint32_t>(name.key.name.size());
      directoryBytes += kDirectoryHeaderSize + kDirectoryEntrySize * static_cast<std::uint32_t>(name.languages.size());
    }
  }
  const std::uint32_t stringStart = directoryBytes;
  const std::uint32_t dataEntryStart = AlignUp(stringStart + stringBytes, 8);
  const std::uint32_t dataStart = dataEntryStart + kDataEntrySize * static_cast<std::uint32_t>(items.size());
  // This is an upper bound, as aligning moves a datum by at most 7 bytes; the surplus is cut off
  // at the end.
  std::uint64_t total = dataStart;
  for (const ResourceItem& item : items) total += item.data.size() + 7;  // each datum and its alignment

  std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
  if (dataOffsets != nullptr) dataOffsets->assign(items.size(), 0);
  std::uint32_t nextDirectory = 0;
  std::uint32_t nextString = stringStart;
  std::uint32_t nextDataEntry = dataEntryStart;
  std::uint32_t nextData = dataStart;
  std::uint32_t reserved = 0;  // reserved bytes laid out so far, which `out` does not hold

  auto keyField = [&](const ResourceKey& key) -> std::uint32_t {
    // Call this once per entry: for a named key it also writes the string and moves `nextString`
    // on.
    if (key.name.empty()) return key.id;
    const std::uint32_t at = nextString;
    PutU16(&out, at, static_cast<std::uint16_t>(key.name.size()));
    for (std::size_t i = 0; i < key.name.size(); ++i) PutU16(&out, at + 2 + 2 * i, key.name[i]);
    nextString += 2 + 2 * static_cast<std::uint32_t>(key.name.size());
    return at | kHighBit;
  };
  auto takeDirectory = [&](std::size_t entries) {
    const std::uint32_t at = nextDirectory;
    nextDirectory += kDirectoryHeaderSize + kDirectoryEntrySize * static_cast<std::uint32_t>(entries);
    return at;
  };

  // Breadth first: the root, then every type's directory, then every name's directory.
  const std::uint32_t root = takeDirectory(types.size());
  PutDirectoryHeader(&out, root, CountNamed(types), types.size() - CountNamed(types));
  std::vector<std::uint32_t> typeDirectories;
  for (std::size_t t = 0; t < types.size(); ++t) {
    const std::uint32_t at = takeDirectory(types[t].names.size());
    typeDirectories.push_back(at);
    PutDirectoryHeader(&out, at, CountNamed(types[t].names), types[t].names.size() - CountNamed(types[t].names));
    PutU32(&out, root + kDirectoryHeaderSize + kDirectoryEntrySize * t, keyField(types[t].key));
    PutU32(&out, root + kDirectoryHeaderSize + kDirectoryEntrySize * t + 4, at | kHighBit);
  }
  // Name directories follow all type directories, so the type tables are filled in this second
  // pass, at the places kept in `typeDirectories`.
  for (std::size_t t = 0; t < types.size(); ++t) {
    for (std::size_t n = 0; n < types[t].names.size(); ++n) {
      const NameGroup& name = types[t].names[n];
      const std::uint32_t at = takeDirectory(name.languages.size());
      PutDirectoryHeader(&out, at, 0, name.languages.size());
      const std::uint32_t entry = typeDirectories[t] + kDirectoryHeaderSize + kDirectoryEntrySize * static_cast<std::uint32_t>(n);
      PutU32(&out, entry, keyField(name.key));
      PutU32(&out, entry + 4, at | kHighBit);
      for (std::size_t l = 0; l < name.languages.size(); ++l) {
        const ResourceItem& item = *name.languages[l];
        PutU32(&out, at + kDirectoryHeaderSize + kDirectoryEntrySize * l, item.language);
        PutU32(&out, at + kDirectoryHeaderSize + kDirectoryEntrySize * l + 4, nextDataEntry);
        nextData = AlignUp(nextData, 8);
        PutU32(&out, nextDataEntry, sectionRva + nextData);
        PutU32(&out, nextDataEntry + 4, static_cast<std::uint32_t>(item.data.size()) + item.reservedSize);
        PutU32(&out, nextDataEntry + 8, item.codePage);
        // `nextData` counts in the finished section, `out` lacks the reserved bytes. If 100 bytes
        // are reserved at 88, the next datum gets offset 192 but is written at 92; inserting the
        // 100 bytes at 88 moves it to 192.
        if (!item.data.empty()) std::memcpy(out.data() + nextData - reserved, item.data.data(), item.data.size());
        if (item.reserved && reservedOffset != nullptr) *reservedOffset = nextData;
        // Items are visited in directory order, so the index in the caller's list comes from the
        // item's address. That works because the groups point into `items` and hold no copies.
        if (dataOffsets != nullptr) (*dataOffsets)[static_cast<std::size_t>(&item - items.data())] = nextData;
        nextDataEntry += kDataEntrySize;
        nextData += static_cast<std::uint32_t>(item.data.size()) + item.reservedSize;
        reserved += item.reservedSize;
      }
    }
  }
  out.resize(nextData - reserved);
  return out;
}

}  // namespace quillmar
