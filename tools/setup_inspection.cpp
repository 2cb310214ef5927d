#include "tools/setup_inspection.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "archive/tar_header.h"
#include "archive/tar_walk.h"
#include "inflate/inflate.h"
#include "tools/pe_image.h"
#include "tools/resource_tree.h"

namespace quillmar {
namespace {

constexpr std::size_t kAdlerSlice = 1u << 30;

}  // namespace

bool FindSetupPackage(const std::vector<std::uint8_t>& image, std::vector<std::uint8_t>* package, std::string* error) {
  PeImage pe;
  std::string why;
  std::vector<ResourceItem> items;
  if (!ParsePeImage(image, &pe, &why) || !ReadResourceItems(image, pe, &items, &why)) {
    *error = why;
    return false;
  }
  for (ResourceItem& item : items) {
    if (item.type.name.empty() && item.type.id == kResourceTypeRcData && item.name.name.empty() &&
        item.name.id == static_cast<std::uint32_t>(kPackageResourceId)) {
      *package = std::move(item.data);
      return true;
    }
  }
  *error = "it has no package (resource RT_RCDATA 101); it is not a packed setup";
  return false;
}

bool DecodeSetupPackage(const std::vector<std::uint8_t>& package, PackageHeader* header, std::vector<std::uint8_t>* archive,
                        bool* adlerMatches, std::string* error) {
  if (package.size() > 0xFFFFFFFFu ||
      !ReadPackageHeader(package.data(), static_cast<std::uint32_t>(package.size()), header)) {
    *error = "its package header is refused by the bootstrap (no \"QMBK\" magic, or fewer than 16 bytes)";
    return false;
  }
  if (header->compressedLength < kZlibFramingSize || header->compressedLength > package.size() - kPackageHeaderSize) {
    *error = "its compressedLength " + std::to_string(header->compressedLength) + " does not fit the " +
             std::to_string(package.size() - kPackageHeaderSize) + " bytes behind the header";
    return false;
  }
  archive->assign(header->rawLength, 0);
  std::uint64_t produced = 0;
  const std::uint8_t* deflate = package.data() + kPackageHeaderSize + kZlibHeaderSize;
  if (!InflateRaw(deflate, header->compressedLength - kZlibFramingSize, archive->data(), archive->size(), &produced) ||
      produced != header->rawLength) {
    *error = "its zlib stream does not decode to rawLength " + std::to_string(header->rawLength) + " bytes";
    return false;
  }
  uLong sum = adler32(0, nullptr, 0);
  for (std::size_t offset = 0; offset < archive->size(); offset += kAdlerSlice) {
    sum = adler32(sum, archive->data() + offset, static_cast<uInt>(std::min(kAdlerSlice, archive->size() - offset)));
  }
  const std::uint8_t* trailer = package.data() + kPackageHeaderSize + header->compressedLength - 4;
  const std::uint32_t stored = static_cast<std::uint32_t>(trailer[0]) << 24 | static_cast<std::uint32_t>(trailer[1]) << 16 |
                               static_cast<std::uint32_t>(trailer[2]) << 8 | trailer[3];
  *adlerMatches = stored == static_cast<std::uint32_t>(sum);
  return true;
}

bool ListArchive(const std::vector<std::uint8_t>& archive, std::vector<ArchiveEntry>* entries, std::string* error) {
  entries->clear();
  auto collect = [](const TarMember& member, void* context) {
    static_cast<std::vector<ArchiveEntry>*>(context)->push_back({member.name, member.typeflag, member.size});
    return true;
  };
  if (WalkTar(archive.data(), archive.size(), collect, entries)) return true;
  *error = entries->empty() ? "its archive is damaged at its first entry"
                            : "its archive is damaged after the entry \"" + entries->back().memberName + "\"";
  return false;
}

}  // namespace quillmar
