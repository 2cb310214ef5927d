// The parts of a PE image (a Windows exe) that packing touches: the headers, the section table
// and the data directories, read from and written to the file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmar {

constexpr std::uint32_t kDataDirectoryResource = 2;        // IMAGE_DIRECTORY_ENTRY_RESOURCE
constexpr std::uint32_t kDataDirectorySecurity = 4;        // IMAGE_DIRECTORY_ENTRY_SECURITY (a file offset, not an RVA)
constexpr std::uint32_t kDataDirectoryBaseRelocation = 5;  // IMAGE_DIRECTORY_ENTRY_BASERELOC

// One entry of the section table.
struct PeSection {
  std::string name;                // up to 8 bytes, NULs removed
  std::uint32_t virtualSize;       // bytes the section takes in memory
  std::uint32_t virtualAddress;    // RVA of its first byte
  std::uint32_t sizeOfRawData;     // bytes it takes in the file, a multiple of the file alignment
  std::uint32_t pointerToRawData;  // file offset of its first byte (0 when it has no file data)
  std::uint32_t characteristics;   // IMAGE_SCN_* flags
  std::size_t headerOffset;        // file offset of this entry in the section table
};

// One data directory: an RVA (for the security directory: a file offset) and a size.
struct PeDataDirectory {
  std::uint32_t address;
  std::uint32_t size;
};

// Where the fields of the headers lie in the file, and what they hold.
struct PeImage {
  std::size_t coffHeaderOffset;         // after the "PE\0\0" signature
  std::size_t optionalHeaderOffset;     // start of the optional header
  bool isPe32Plus;                      // 64-bit optional header (magic 0x20B) rather than 32-bit (0x10B)
  std::uint32_t fileAlignment;          // alignment of section data in the file
  std::uint32_t sectionAlignment;       // alignment of sections in memory
  std::uint32_t sizeOfHeaders;          // bytes of all headers, rounded to the file alignment
  std::uint32_t pointerToSymbolTable;   // file offset of the COFF symbol table, 0 when stripped
  std::size_t dataDirectoryOffset;      // file offset of the first data directory
  std::vector<PeDataDirectory> dataDirectories;  // NumberOfRvaAndSizes entries
  std::vector<PeSection> sections;      // in section-table order
};

// Reads the headers of `file`. False with `error` set when it is not a PE image this tool can
// edit (no MZ or PE signature, unknown optional header, tables outside the file).
bool ParsePeImage(const std::vector<std::uint8_t>& file, PeImage* image, std::string* error);

// The section whose memory range [virtualAddress, virtualAddress + max(virtualSize,
// sizeOfRawData)) holds `rva`; null when none does.
const PeSection* SectionHoldingRva(const PeImage& image, std::uint32_t rva);

// File offset of the `length` bytes at `rva`, when they lie wholly in one section's file data.
bool RvaToFileOffset(const PeImage& image, std::uint32_t rva, std::uint32_t length, std::size_t* offset);

// The PE checksum of `file`: 16-bit one's-complement-style sum of the file with the CheckSum
// field taken as zero, folded to 16 bits, plus the file's length.
std::uint32_t ComputePeChecksum(const std::vector<std::uint8_t>& file, std::size_t checksumOffset);

// The same sum taken in pieces, for a file that is written piece by piece: the 16-bit words
// of bytes[0 .. size), which lie at `fileOffset` in the file (a byte at an odd offset is a high
// byte), the CheckSum field at `checksumOffset` taken as zero; not yet folded.
std::uint64_t PeChecksumWords(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileOffset, std::size_t checksumOffset);

// The checksum from the pieces' sum and the whole file's length.
std::uint32_t FinishPeChecksum(std::uint64_t words, std::uint64_t fileSize);

// File offset of the optional header's CheckSum field.
inline std::size_t ChecksumOffset(const PeImage& image) { return image.optionalHeaderOffset + 64; }

// Little-endian field access on the file's bytes; the caller keeps the offsets inside it.
std::uint16_t ReadU16(const std::vector<std::uint8_t>& bytes, std::size_t offset);
std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t offset);
void WriteU16(std::vector<std::uint8_t>* bytes, std::size_t offset, std::uint16_t value);
void WriteU32(std::vector<std::uint8_t>* bytes, std::size_t offset, std::uint32_t value);

}  // namespace quillmar
