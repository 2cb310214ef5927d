#include "tools/pe/stub_embedding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "package/package_header.h"
#include "resources/resource_ids.h"
#include "tools/pe/icon_file.h"
#include "tools/pe/manifest_execution_level.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/product_identity.h"
#include "tools/pe/resource_tree.h"
#include "tools/pe/setup_record.h"
#include "tools/pe/version_resource.h"

namespace quillmar {
namespace {

constexpr std::uint32_t kManifestId = 1;           // CREATEPROCESS_MANIFEST_RESOURCE_ID
constexpr std::uint32_t kVersionId = 1;            // VS_VERSION_INFO
constexpr std::uint32_t kLanguageNeutral = 0;      // LANG_NEUTRAL, SUBLANG_NEUTRAL
constexpr std::uint32_t kInitializedData = 0x40;   // IMAGE_SCN_CNT_INITIALIZED_DATA
constexpr std::uint32_t kDiscardable = 0x02000000;  // IMAGE_SCN_MEM_DISCARDABLE
constexpr std::uint16_t kMachineAmd64 = 0x8664;     // IMAGE_FILE_MACHINE_AMD64
constexpr std::size_t kSubsystemOffset = 68;        // Subsystem in the optional header (PE32 and PE32+)
constexpr std::uint16_t kSubsystemWindowsGui = 2;   // IMAGE_SUBSYSTEM_WINDOWS_GUI
constexpr char kBootstrapAssemblyName[] = "name=\"Quillmar.Bootstrap\"";  // resources/bootstrap.manifest

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

bool IsPackage(const ResourceItem& item) {
  return item.type.name.empty() && item.type.id == kResourceTypeRcData && item.name.name.empty() &&
         item.name.id == static_cast<std::uint32_t>(kPackageResourceId);
}

bool IsRecord(const ResourceItem& item) {
  return item.type.name.empty() && item.type.id == kResourceTypeRcData && item.name.name.empty() &&
         item.name.id == static_cast<std::uint32_t>(kSetupRecordResourceId);
}

bool IsManifest(const ResourceItem& item) {
  return item.type.name.empty() && item.type.id == kResourceTypeManifest && item.name.name.empty() && item.name.id == kManifestId;
}

bool SetExecutionLevel(std::vector<ResourceItem>* items, const std::string& level, std::string* error) {
  bool found = false;
  for (ResourceItem& item : *items) {
    if (!IsManifest(item)) continue;
    std::string manifest(item.data.begin(), item.data.end());
    if (!SetRequestedExecutionLevel(&manifest, level, error)) return false;
    item.data.assign(manifest.begin(), manifest.end());
    found = true;
  }
  if (!found) *error = "the stub has no application manifest (RT_MANIFEST 1) whose execution level could be set";
  return found;
}

// The seal the stub's build sets (bootstrap/seal-stub): its PE CheckSum, which any damaged
// byte since changes.
bool CheckStubSeal(const std::vector<std::uint8_t>& stub, const PeImage& image, std::string* error) {
  const std::uint32_t stored = ReadU32(stub, ChecksumOffset(image));
  const std::uint32_t computed = ComputePeChecksum(stub, ChecksumOffset(image));
  const char* take = "; take the stub as the windows build or the installed toolkit gives it";
  if (stored == 0) {
    *error = std::string("its PE CheckSum is 0, but the bootstrap's build sets it: it is not the stub as built") + take;
    return false;
  }
  if (stored != computed) {
    char numbers[80];
    std::snprintf(numbers, sizeof(numbers), "0x%08X does not match its bytes (0x%08X)", stored, computed);
    *error = std::string("its PE CheckSum ") + numbers + ": the stub is damaged" + take;
    return false;
  }
  return true;
}

}  // namespace

bool CheckBootstrapStub(const std::vector<std::uint8_t>& stub, std::string* error) {
  PeImage image;
  std::string why;
  if (!ParsePeImage(stub, &image, &why)) {
    *error = why;
    return false;
  }
  if (ReadU16(stub, image.coffHeaderOffset) != kMachineAmd64 || !image.isPe32Plus) {
    *error = "it is not built for x64 Windows";
    return false;
  }
  if (ReadU16(stub, image.optionalHeaderOffset + kSubsystemOffset) != kSubsystemWindowsGui) {
    *error = "it is not a Windows GUI program (a console program or a driver?)";
    return false;
  }
  std::vector<ResourceItem> items;
  if (!ReadResourceItems(stub, image, &items, &why)) {
    *error = why;
    return false;
  }
  for (const ResourceItem& item : items) {
    if (!IsManifest(item)) continue;
    const std::string manifest(item.data.begin(), item.data.end());
    if (manifest.find(kBootstrapAssemblyName) == std::string::npos) continue;
    return CheckStubSeal(stub, image, error);
  }
  *error = "it is not the Quillmar bootstrap stub (its manifest does not name the assembly Quillmar.Bootstrap)";
  return false;
}

namespace {

// Whatever lies behind the stub's last section in the file.
struct Overlay {
  std::uint64_t sectionsEnd = 0;  // file offset where the last section's raw data end
  bool hasCertificate = false;    // a certificate table (a signature), which packing drops
  bool hasSymbols = false;        // a COFF symbol table, carried along
  std::uint64_t carriedSize = 0;  // bytes after the sections that move with the image
};

// The resource section, found through its data directory. False with `error` set when there is
// none of the stub's own.
bool FindResourceSection(const PeImage& image, std::vector<PeSection>::const_iterator* found, std::string* error) {
  if (image.dataDirectories.size() <= kDataDirectoryBaseRelocation) {
    *error = "the stub cannot be used: it has too few data directories";
    return false;
  }
  const PeDataDirectory resources = image.dataDirectories[kDataDirectoryResource];
  *found = std::find_if(image.sections.begin(), image.sections.end(), [&](const PeSection& s) {
    return resources.address != 0 && s.virtualAddress == resources.address && s.sizeOfRawData != 0;
  });
  if (*found == image.sections.end()) {
    *error = "the stub cannot be used: it has no resource section of its own (its icon, manifest and version "
             "information are missing; build it with its resources)";
    return false;
  }
  return true;
}

// The sections behind the resource section in memory, which move behind the new one. Each must
// be movable: discardable (the base-relocation table, debugging information), to which no code
// or data refers by address; the relocation table is found through its data directory, which
// moves with it. No section before it in memory may lie behind it in the file.
bool FindMovedSections(const PeImage& image, const PeSection& resourceSection, std::vector<std::size_t>* moved,
                       std::string* error) {
  for (std::size_t i = 0; i < image.sections.size(); ++i) {
    const PeSection& section = image.sections[i];
    if (section.virtualAddress <= resourceSection.virtualAddress) continue;
    if ((section.characteristics & kDiscardable) == 0 ||
        (section.sizeOfRawData != 0 && section.pointerToRawData < resourceSection.pointerToRawData)) {
      *error = "the stub cannot be used: its resource section is followed by section \"" + section.name +
               "\", which cannot be moved";
      return false;
    }
    for (std::size_t d = 0; d < image.dataDirectories.size(); ++d) {
      const PeDataDirectory directory = image.dataDirectories[d];
      if (d == kDataDirectoryBaseRelocation || d == kDataDirectorySecurity || directory.address == 0) continue;
      if (directory.address >= section.virtualAddress && directory.address < section.virtualAddress + section.virtualSize) {
        *error = "the stub cannot be used: data directory " + std::to_string(d) + " lies in section \"" + section.name +
                 "\", which has to move";
        return false;
      }
    }
    moved->push_back(i);
  }
  for (const PeSection& section : image.sections) {
    if (section.virtualAddress < resourceSection.virtualAddress && section.sizeOfRawData != 0 &&
        section.pointerToRawData > resourceSection.pointerToRawData) {
      *error = "the stub cannot be used: section \"" + section.name + "\" lies behind its resource section in the file";
      return false;
    }
  }
  std::sort(moved->begin(), moved->end(), [&](std::size_t a, std::size_t b) {
    return image.sections[a].virtualAddress < image.sections[b].virtualAddress;
  });
  return true;
}

// Data after the last section: a signature goes (the new content would break it anyway); the
// COFF symbol and string tables are carried along (long section names live in the string
// table); anything else would be lost, so the stub is refused.
bool MeasureOverlay(const std::vector<std::uint8_t>& stub, const PeImage& image, Overlay* overlay,
                    std::vector<std::string>* notes, std::string* error) {
  for (const PeSection& section : image.sections) {
    overlay->sectionsEnd = std::max<std::uint64_t>(overlay->sectionsEnd,
                                                   section.pointerToRawData + static_cast<std::uint64_t>(section.sizeOfRawData));
  }
  const PeDataDirectory certificate = image.dataDirectories[kDataDirectorySecurity];
  overlay->hasCertificate = certificate.size != 0;
  if (overlay->hasCertificate && (certificate.address < overlay->sectionsEnd ||
                                  certificate.address + static_cast<std::uint64_t>(certificate.size) > stub.size())) {
    *error = "the stub cannot be used: its certificate table does not lie after its sections";
    return false;
  }
  const std::uint64_t overlayEnd = overlay->hasCertificate ? certificate.address : stub.size();
  overlay->hasSymbols = image.pointerToSymbolTable != 0 && image.pointerToSymbolTable >= overlay->sectionsEnd &&
                        image.pointerToSymbolTable < overlayEnd;
  if (overlayEnd > overlay->sectionsEnd) {
    if (!overlay->hasSymbols) {
      *error = "the stub cannot be used: it has " + std::to_string(overlayEnd - overlay->sectionsEnd) +
               " bytes after its last section that packing would lose";
      return false;
    }
    overlay->carriedSize = overlayEnd - overlay->sectionsEnd;
  }
  if (overlay->hasCertificate) {
    notes->push_back("the stub's signature (certificate table) was removed: the package changes the file, "
                     "so sign the packed exe afterwards");
  }
  return true;
}

// The version resource's language and strings, as the options give them.
bool ApplyVersionOptions(std::vector<ResourceItem>* items, const EmbedOptions& options, std::string* error) {
  std::string why;
  bool found = false;
  for (ResourceItem& item : *items) {
    if (!item.type.name.empty() || item.type.id != kResourceTypeVersion || !item.name.name.empty() || item.name.id != kVersionId) {
      continue;
    }
    if (options.versionLanguage >= 0 &&
        !SetVersionLanguage(&item.data, static_cast<std::uint16_t>(options.versionLanguage), &why)) {
      *error = "the stub cannot be used: " + why;
      return false;
    }
    if (!SetVersionStrings(&item.data, options.versionStrings, &why) ||
        !RemoveVersionStrings(&item.data, options.versionStringsRemoved, &why)) {
      *error = "the stub cannot be used: " + why;
      return false;
    }
    found = true;
  }
  if (!found) *error = "the stub has no version resource (RT_VERSION 1) to write the version information into";
  return found;
}

// The new resource list: everything the stub has, with the options applied, the package (of
// `packageSize` bytes, not at hand) in place of any earlier one and the data resources after it.
bool BuildResourceItems(const std::vector<std::uint8_t>& stub, const PeImage& image, std::uint32_t packageSize,
                        const EmbedOptions& options, std::vector<ResourceItem>* items, std::string* error) {
  std::string why;
  if (!ReadResourceItems(stub, image, items, &why)) {
    *error = "the stub cannot be used: " + why;
    return false;
  }
  items->erase(std::remove_if(items->begin(), items->end(), [](const ResourceItem& item) { return IsPackage(item) || IsRecord(item); }),
               items->end());
  for (const auto& [id, bytes] : options.dataResources) {
    items->erase(std::remove_if(items->begin(), items->end(), [&](const ResourceItem& item) {
                   return item.type.name.empty() && item.type.id == kResourceTypeRcData && item.name.name.empty() && item.name.id == id;
                 }), items->end());
  }
  if (!options.executionLevel.empty() && !SetExecutionLevel(items, options.executionLevel, error)) return false;
  if (!options.manifestDescription.empty() || !options.manifestAssemblyName.empty() || !options.manifestAssemblyVersion.empty()) {
    for (ResourceItem& item : *items) {
      if (!IsManifest(item)) continue;
      std::string manifest(item.data.begin(), item.data.end());
      if (!SetManifestProduct(&manifest, options.manifestDescription, options.manifestAssemblyName,
                              options.manifestAssemblyVersion, error)) {
        return false;
      }
      item.data.assign(manifest.begin(), manifest.end());
    }
  }
  if (!options.icon.empty()) {
    std::vector<IconImage> images;
    if (!ParseIconFile(options.icon, &images, &why)) {
      *error = "the icon cannot be used: " + why;
      return false;
    }
    ReplaceIconGroup(items, kIconGroupId, images);
  }
  if ((!options.versionStrings.empty() || !options.versionStringsRemoved.empty() || options.versionLanguage >= 0) &&
      !ApplyVersionOptions(items, options, error)) {
    return false;
  }
  items->push_back({{kResourceTypeRcData, {}}, {static_cast<std::uint32_t>(kPackageResourceId), {}}, kLanguageNeutral, 0, {},
                    true, packageSize});
  for (const auto& [id, bytes] : options.dataResources) {
    items->push_back({{kResourceTypeRcData, {}}, {id, {}}, kLanguageNeutral, 0, bytes});
  }
  items->push_back({{kResourceTypeRcData, {}}, {static_cast<std::uint32_t>(kSetupRecordResourceId), {}}, kLanguageNeutral, 0,
                    SetupRecordPlaceholder()});
  return true;
}

// Where a moved section goes.
struct Placement {
  std::size_t index;            // the section, in image.sections
  std::uint64_t fileOffset;     // its raw data's new file offset (counting the package's bytes)
  std::uint64_t virtualAddress; // its new address
};

// The new layout's section entries and optional header: sizes of the resource section, the
// moved sections' places, the relocation directory, the image size, the initialized data, the
// resource directory's size, no certificate table, and the symbol table's new place.
void UpdateHeaders(const PeImage& image, const PeSection& resourceSection, const std::vector<Placement>& placements,
                   std::uint64_t sectionSize, std::uint64_t resourceRaw, const Overlay& overlay, std::uint64_t carriedOffset,
                   std::vector<std::uint8_t>* out) {
  const PeDataDirectory relocations = image.dataDirectories[kDataDirectoryBaseRelocation];
  WriteU32(out, resourceSection.headerOffset + 8, static_cast<std::uint32_t>(sectionSize));
  WriteU32(out, resourceSection.headerOffset + 16, static_cast<std::uint32_t>(resourceRaw));
  for (const Placement& placement : placements) {
    const PeSection& s = image.sections[placement.index];
    WriteU32(out, s.headerOffset + 12, static_cast<std::uint32_t>(placement.virtualAddress));
    WriteU32(out, s.headerOffset + 20, s.sizeOfRawData == 0 ? 0 : static_cast<std::uint32_t>(placement.fileOffset));
    if (relocations.address >= s.virtualAddress && relocations.address < s.virtualAddress + s.virtualSize) {
      const std::uint32_t rva = static_cast<std::uint32_t>(placement.virtualAddress + (relocations.address - s.virtualAddress));
      WriteU32(out, image.dataDirectoryOffset + 8 * kDataDirectoryBaseRelocation, rva);
    }
  }
  std::uint64_t imageEnd = 0;
  for (std::size_t i = 0; i < image.sections.size(); ++i) {
    const std::uint32_t at = static_cast<std::uint32_t>(image.sections[i].headerOffset);
    imageEnd = std::max<std::uint64_t>(imageEnd, ReadU32(*out, at + 12) + static_cast<std::uint64_t>(std::max(ReadU32(*out, at + 8), ReadU32(*out, at + 16))));
  }
  WriteU32(out, image.optionalHeaderOffset + 56, static_cast<std::uint32_t>(AlignUp(imageEnd, image.sectionAlignment)));
  if ((resourceSection.characteristics & kInitializedData) != 0) {
    const std::uint32_t initialized = ReadU32(*out, image.optionalHeaderOffset + 8);
    WriteU32(out, image.optionalHeaderOffset + 8,
             static_cast<std::uint32_t>(initialized - resourceSection.sizeOfRawData + resourceRaw));
  }
  WriteU32(out, image.dataDirectoryOffset + 8 * kDataDirectoryResource + 4, static_cast<std::uint32_t>(sectionSize));
  WriteU32(out, image.dataDirectoryOffset + 8 * kDataDirectorySecurity, 0);
  WriteU32(out, image.dataDirectoryOffset + 8 * kDataDirectorySecurity + 4, 0);
  if (overlay.hasSymbols) {
    WriteU32(out, image.coffHeaderOffset + 8,
             static_cast<std::uint32_t>(image.pointerToSymbolTable - overlay.sectionsEnd + carriedOffset));  // PointerToSymbolTable
  }
}

}  // namespace

bool LayOutPackage(const std::vector<std::uint8_t>& stub, std::uint32_t packageSize, const EmbedOptions& options,
                   EmbedLayout* result, std::string* error) {
  PeImage image;
  std::string why;
  if (!ParsePeImage(stub, &image, &why)) {
    *error = "the stub cannot be used: " + why;
    return false;
  }
  std::vector<PeSection>::const_iterator resourceSection;
  std::vector<std::size_t> moved;
  Overlay overlay;
  std::vector<ResourceItem> items;
  result->notes.clear();
  if (!FindResourceSection(image, &resourceSection, error) || !FindMovedSections(image, *resourceSection, &moved, error) ||
      !MeasureOverlay(stub, image, &overlay, &result->notes, error) ||
      !BuildResourceItems(stub, image, packageSize, options, &items, error)) {
    return false;
  }
  std::uint32_t packageInSection = 0;
  std::vector<std::uint32_t> dataOffsets;
  const std::vector<std::uint8_t> held = BuildResourceSection(items, resourceSection->virtualAddress, &packageInSection, &dataOffsets);
  // `held` and `out` below lack the package's bytes: every file offset behind them is
  // `packageSize` further on than where its byte is held.
  const std::uint64_t sectionSize = held.size() + static_cast<std::uint64_t>(packageSize);
  const std::uint64_t packageOffset = resourceSection->pointerToRawData + static_cast<std::uint64_t>(packageInSection);

  // New layout: headers and sections up to the resource section as they are, then the new
  // resource section, then the moved sections, each at the next aligned place.
  const std::uint64_t resourceRaw = AlignUp(sectionSize, image.fileAlignment);
  std::uint64_t fileEnd = resourceSection->pointerToRawData + resourceRaw;
  std::uint64_t memoryEnd = AlignUp(resourceSection->virtualAddress + sectionSize, image.sectionAlignment);
  std::vector<Placement> placements;
  for (std::size_t index : moved) {
    const PeSection& s = image.sections[index];
    placements.push_back({index, fileEnd, memoryEnd});
    fileEnd += s.sizeOfRawData;
    memoryEnd = AlignUp(memoryEnd + std::max(s.virtualSize, s.sizeOfRawData), image.sectionAlignment);
  }
  const std::uint64_t carriedOffset = fileEnd;
  fileEnd += overlay.carriedSize;
  if (fileEnd > 0xFFFFFFFFull || memoryEnd > 0xFFFFFFFFull) {
    *error = "the packed exe would be 4 GiB or more, which Windows cannot load";
    return false;
  }

  std::vector<std::uint8_t>& out = result->held;
  out.assign(stub.begin(), stub.begin() + resourceSection->pointerToRawData);
  out.resize(static_cast<std::size_t>(fileEnd - packageSize), 0);
  std::memcpy(out.data() + resourceSection->pointerToRawData, held.data(), held.size());
  for (const Placement& placement : placements) {
    const PeSection& s = image.sections[placement.index];
    std::memcpy(out.data() + placement.fileOffset - packageSize, stub.data() + s.pointerToRawData, s.sizeOfRawData);
  }
  if (overlay.carriedSize != 0) {
    std::memcpy(out.data() + carriedOffset - packageSize, stub.data() + overlay.sectionsEnd, overlay.carriedSize);
  }
  UpdateHeaders(image, *resourceSection, placements, sectionSize, resourceRaw, overlay, carriedOffset, &out);

  // The record (the resource list's last item) is laid out in the section like any datum; in
  // `held` it lies packageSize earlier when it follows the package.
  const std::uint64_t recordInFile = resourceSection->pointerToRawData + static_cast<std::uint64_t>(dataOffsets.back());
  result->recordOffset = static_cast<std::size_t>(recordInFile >= packageOffset + packageSize ? recordInFile - packageSize : recordInFile);
  result->packageOffset = packageOffset;
  result->packageSize = packageSize;
  result->checksumOffset = ChecksumOffset(image);
  const SetupDigestPlaces places{result->checksumOffset, image.dataDirectoryOffset + 8 * kDataDirectorySecurity, result->recordOffset};
  WriteSetupRecord(&out, places, static_cast<std::uint32_t>(fileEnd), static_cast<std::uint32_t>(packageOffset), packageSize);
  return true;
}

void SealLayout(EmbedLayout* layout, const Sha256Digest& packageDigest, std::uint64_t packageChecksumWords) {
  WritePackageDigest(&layout->held, layout->recordOffset, packageDigest);
  const std::vector<std::uint8_t>& held = layout->held;
  const std::size_t split = static_cast<std::size_t>(layout->packageOffset);
  const std::uint64_t heldWords =
      PeChecksumWords(held.data(), split, 0, layout->checksumOffset) +
      PeChecksumWords(held.data() + split, held.size() - split, layout->packageOffset + layout->packageSize, layout->checksumOffset);
  const std::uint64_t fileSize = held.size() + layout->packageSize;
  WriteU32(&layout->held, layout->checksumOffset, FinishPeChecksum(heldWords + packageChecksumWords, fileSize));
}

bool EmbedPackage(const std::vector<std::uint8_t>& stub, const std::vector<std::uint8_t>& package,
                  const EmbedOptions& options, EmbedResult* result, std::string* error) {
  if (package.size() > 0xFFFFFFFFull) {
    *error = "the packed exe would be 4 GiB or more, which Windows cannot load";
    return false;
  }
  EmbedLayout layout;
  if (!LayOutPackage(stub, static_cast<std::uint32_t>(package.size()), options, &layout, error)) return false;
  SealLayout(&layout, PackageDigestOf(package.data(), package.size()),
             PeChecksumWords(package.data(), package.size(), layout.packageOffset, layout.checksumOffset));
  result->notes = std::move(layout.notes);
  result->image = std::move(layout.held);
  result->image.insert(result->image.begin() + static_cast<std::ptrdiff_t>(layout.packageOffset), package.begin(), package.end());
  return true;
}

}  // namespace quillmar
