#include "tools/pe/pe_image.h"

#include <algorithm>

namespace quillmar {
namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;

bool Fits(const std::vector<std::uint8_t>& file, std::size_t offset, std::size_t length) {
  return offset <= file.size() && length <= file.size() - offset;
}

}  // namespace

std::uint16_t ReadU16(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void WriteU16(std::vector<std::uint8_t>* bytes, std::size_t offset, std::uint16_t value) {
  (*bytes)[offset] = static_cast<std::uint8_t>(value);
  (*bytes)[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteU32(std::vector<std::uint8_t>* bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool ParsePeImage(const std::vector<std::uint8_t>& file, PeImage* image, std::string* error) {
  if (!Fits(file, 0, 64) || ReadU16(file, 0) != kDosMagic) {
    *error = "it is not a Windows executable (no MZ header)";
    return false;
  }
  const std::uint32_t peOffset = ReadU32(file, 0x3C);
  if (!Fits(file, peOffset, 4 + kCoffHeaderSize) || ReadU32(file, peOffset) != kPeSignature) {
    *error = "it is not a PE image (no PE signature)";
    return false;
  }
  image->coffHeaderOffset = peOffset + 4;
  const std::uint16_t sectionCount = ReadU16(file, image->coffHeaderOffset + 2);
  image->pointerToSymbolTable = ReadU32(file, image->coffHeaderOffset + 8);
  const std::uint16_t optionalHeaderSize = ReadU16(file, image->coffHeaderOffset + 16);
  image->optionalHeaderOffset = image->coffHeaderOffset + kCoffHeaderSize;
  if (!Fits(file, image->optionalHeaderOffset, optionalHeaderSize) || optionalHeaderSize < 2) {
    *error = "its optional header lies outside the file";
    return false;
  }
  const std::uint16_t magic = ReadU16(file, image->optionalHeaderOffset);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) {
    *error = "its optional header is of an unknown kind";
    return false;
  }
  image->isPe32Plus = magic == kPe32PlusMagic;
  const std::size_t rvaCountField = image->isPe32Plus ? 108 : 92;
  if (optionalHeaderSize < rvaCountField + 4) {
    *error = "its optional header is too short";
    return false;
  }
  image->sectionAlignment = ReadU32(file, image->optionalHeaderOffset + 32);
  image->fileAlignment = ReadU32(file, image->optionalHeaderOffset + 36);
  image->sizeOfHeaders = ReadU32(file, image->optionalHeaderOffset + 60);
  if (image->fileAlignment == 0 || image->sectionAlignment == 0 ||
      (image->fileAlignment & (image->fileAlignment - 1)) != 0 ||
      (image->sectionAlignment & (image->sectionAlignment - 1)) != 0) {
    *error = "its section or file alignment is not a power of two";
    return false;
  }
  const std::uint32_t directoryCount = ReadU32(file, image->optionalHeaderOffset + rvaCountField);
  image->dataDirectoryOffset = image->optionalHeaderOffset + rvaCountField + 4;
  if (directoryCount > 16 || image->dataDirectoryOffset + 8 * directoryCount > image->optionalHeaderOffset + optionalHeaderSize) {
    *error = "its data directories do not fit its optional header";
    return false;
  }
  image->dataDirectories.clear();
  for (std::uint32_t i = 0; i < directoryCount; ++i) {
    image->dataDirectories.push_back(
        {ReadU32(file, image->dataDirectoryOffset + 8 * i), ReadU32(file, image->dataDirectoryOffset + 8 * i + 4)});
  }
  const std::size_t sectionTable = image->optionalHeaderOffset + optionalHeaderSize;
  if (!Fits(file, sectionTable, kSectionHeaderSize * sectionCount)) {
    *error = "its section table lies outside the file";
    return false;
  }
  image->sections.clear();
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    const std::size_t at = sectionTable + kSectionHeaderSize * i;
    PeSection section;
    section.name.assign(reinterpret_cast<const char*>(file.data() + at), 8);
    section.name.erase(std::find(section.name.begin(), section.name.end(), '\0'), section.name.end());
    section.virtualSize = ReadU32(file, at + 8);
    section.virtualAddress = ReadU32(file, at + 12);
    section.sizeOfRawData = ReadU32(file, at + 16);
    section.pointerToRawData = ReadU32(file, at + 20);
    section.characteristics = ReadU32(file, at + 36);
    section.headerOffset = at;
    if (section.sizeOfRawData != 0 && !Fits(file, section.pointerToRawData, section.sizeOfRawData)) {
      *error = "its section " + section.name + " lies outside the file";
      return false;
    }
    image->sections.push_back(section);
  }
  return true;
}

const PeSection* SectionHoldingRva(const PeImage& image, std::uint32_t rva) {
  for (const PeSection& section : image.sections) {
    const std::uint64_t extent = std::max(section.virtualSize, section.sizeOfRawData);
    if (rva >= section.virtualAddress && rva < section.virtualAddress + extent) return &section;
  }
  return nullptr;
}

bool RvaToFileOffset(const PeImage& image, std::uint32_t rva, std::uint32_t length, std::size_t* offset) {
  const PeSection* section = SectionHoldingRva(image, rva);
  if (section == nullptr) return false;
  const std::uint64_t within = rva - section->virtualAddress;
  if (within + length > section->sizeOfRawData) return false;
  *offset = section->pointerToRawData + within;
  return true;
}

std::uint64_t PeChecksumWords(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileOffset, std::size_t checksumOffset) {
  std::uint64_t low = 0;   // bytes at even offsets
  std::uint64_t high = 0;  // bytes at odd offsets
  std::size_t i = 0;
  if (size != 0 && fileOffset % 2 != 0) high += bytes[i++];
  for (; i + 1 < size; i += 2) {
    low += bytes[i];
    high += bytes[i + 1];
  }
  if (i < size) low += bytes[i];
  // The CheckSum field's bytes count as zero.
  for (std::size_t k = 0; k < 4 && checksumOffset != SIZE_MAX; ++k) {
    const std::uint64_t at = static_cast<std::uint64_t>(checksumOffset) + k;
    if (at < fileOffset || at >= fileOffset + size) continue;
    (at % 2 == 0 ? low : high) -= bytes[at - fileOffset];
  }
  return low + (high << 8);
}

std::uint32_t FinishPeChecksum(std::uint64_t words, std::uint64_t fileSize) {
  while (words > 0xFFFF) words = (words & 0xFFFF) + (words >> 16);
  return static_cast<std::uint32_t>(words + fileSize);
}

std::uint32_t ComputePeChecksum(const std::vector<std::uint8_t>& file, std::size_t checksumOffset) {
  std::uint64_t sum = 0;
  const std::size_t size = file.size();
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    if (i >= checksumOffset && i < checksumOffset + 4) continue;
    sum += static_cast<std::uint32_t>(file[i] | file[i + 1] << 8);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  if (size % 2 != 0) {
    sum += file[size - 1];
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + size);
}

}  // namespace quillmar
