/*
 * Collects what a setup exe carries into one SetupContents, for display. ReadSetupContents parses
 * the image once, then looks up each resource by type and id and passes its bytes to a small
 * parser for that format. Only an unreadable PE image makes the whole call fail; a missing
 * resource leaves its field at the default, and damaged texts or a damaged theme set a flag.
 */
#include "tools/pe/setup_contents.h"

#include "resources/resource_ids.h"
#include "texts/texts_resource.h"
#include "tools/pe/manifest_execution_level.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"
#include "tools/pe/texts_file.h"
#include "tools/pe/version_resource.h"

namespace quillmar {
namespace {

constexpr std::uint32_t kVersionId = 1;          // VS_VERSION_INFO
constexpr std::uint32_t kManifestId = 1;         // CREATEPROCESS_MANIFEST_RESOURCE_ID
constexpr std::size_t kIconGroupHeaderSize = 6;  // reserved, type, count
constexpr std::size_t kIconGroupEntrySize = 14;  // GRPICONDIRENTRY

// The texts resource's sets and the keys each gives (texts/texts_resource.h). False when it
// does not hold together.
bool ReadTextSets(const std::vector<std::uint8_t>& data, std::vector<CarriedTextSet>* sets) {
  // The size is tested first, so the four bytes compared exist. Both checks that can fail come
  // before the loop, so `sets` is untouched when the result is false.
  if (data.size() < kTextsHeaderSize || std::string(data.begin(), data.begin() + 4) != std::string(kTextsMagic, 4)) return false;
  const std::size_t count = ReadU16(data, 4);
  const std::size_t slots = ReadU16(data, 6);
  const std::size_t recordSize = kTextsSetRecordPrefix + 4 * slots;
  if (count == 0 || data.size() < kTextsHeaderSize + count * recordSize) return false;
  for (std::size_t s = 0; s < count; ++s) {
    const std::size_t record = kTextsHeaderSize + s * recordSize;
    CarriedTextSet set;
    set.language = ReadU16(data, record);
    // Slots beyond the names known here are skipped, while `recordSize` still uses the stored slot
    // count, so the next record is found all the same. A zero value means the set does not give
    // that text.
    for (std::size_t slot = 0; slot < slots && slot < kUserTextCount; ++slot) {
      if (ReadU32(data, record + kTextsSetRecordPrefix + 4 * slot) != 0) set.keys.push_back(kUserTextKeyNames[slot]);
    }
    sets->push_back(set);
  }
  return true;
}

// The silent arguments: UTF-16LE strings, each NUL-terminated, up to an empty one or the end.
std::vector<std::u16string> ReadSilentArguments(const std::vector<std::uint8_t>& data) {
  std::vector<std::u16string> arguments;
  std::u16string current;
  // An odd last byte is ignored. Only a NUL adds an argument, so units after the last NUL are left
  // out.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(ReadU16(data, i));
    if (unit != 0) {
      current.push_back(unit);
      continue;
    }
    if (current.empty()) break;
    arguments.push_back(current);
    current.clear();
  }
  return arguments;
}

std::vector<CarriedIconImage> ReadIconGroup(const std::vector<std::uint8_t>& data) {
  std::vector<CarriedIconImage> images;
  if (data.size() < kIconGroupHeaderSize) return images;
  const std::size_t count = ReadU16(data, 4);
  // The stored count is limited by the bytes present: a count of 3 in 34 bytes gives two images,
  // since 6 + 2 * 14 is 34.
  for (std::size_t i = 0; i < count && kIconGroupHeaderSize + (i + 1) * kIconGroupEntrySize <= data.size(); ++i) {
    const std::size_t entry = kIconGroupHeaderSize + i * kIconGroupEntrySize;
    images.push_back({data[entry] == 0 ? 256u : data[entry], data[entry + 1] == 0 ? 256u : data[entry + 1]});
  }
  return images;
}

}  // namespace

bool ReadSetupContents(const std::vector<std::uint8_t>& file, SetupContents* contents, std::string* error) {
  *contents = SetupContents();
  PeImage image;
  if (!ParsePeImage(file, &image, error)) return false;
  // Each resource found by its id and read alone: the package is never copied.
  auto data = [&](std::uint32_t type, std::uint32_t id, std::vector<std::uint8_t>* bytes) {
    std::size_t offset = 0;
    std::uint32_t size = 0;
    // On false `bytes` still holds the previous resource, so use it only after a true result. A
    // damaged directory fails every lookup, and the contents then stay at their defaults.
    if (!FindResourceData(file, image, type, id, &offset, &size)) return false;
    bytes->assign(file.begin() + static_cast<std::ptrdiff_t>(offset), file.begin() + static_cast<std::ptrdiff_t>(offset + size));
    return true;
  };
  std::vector<std::uint8_t> bytes;
  if (data(kResourceTypeRcData, kTextsResourceId, &bytes)) contents->textsDamaged = !ReadTextSets(bytes, &contents->textSets);
  if (data(kResourceTypeRcData, kSilentArgumentsResourceId, &bytes)) contents->silentArguments = ReadSilentArguments(bytes);
  if (data(kResourceTypeRcData, kSplashThemeResourceId, &bytes) &&
      !ReadThemeResource(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &contents->theme)) {
    contents->themeDamaged = true;
    // A failed read may have filled in part of the theme, so it is reset to one that gives
    // nothing.
    contents->theme = SplashTheme();
  }
  if (data(kResourceTypeIconGroup, kIconGroupId, &bytes)) contents->iconImages = ReadIconGroup(bytes);
  if (data(kResourceTypeVersion, kVersionId, &bytes)) {
    std::string ignored;
    contents->versionLanguage = VersionLanguage(bytes);
    ReadVersionStrings(bytes, &contents->versionStrings, &ignored);
  }
  if (data(kResourceTypeManifest, kManifestId, &bytes)) {
    contents->executionLevel = RequestedExecutionLevel(std::string(bytes.begin(), bytes.end()));
  }
  return true;
}

}  // namespace quillmar
