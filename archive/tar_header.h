// The ustar header block and the four fields that the extractor reads from it.
#pragma once

#include <cstdint>
#include <string>

namespace quillmar {

constexpr std::uint64_t kTarBlockSize = 512;  // headers and data come in blocks of this size

// One header block as it lies in the archive. Fixed-width text fields are NUL-terminated only
// when they are shorter than their width.
struct TarHeaderBlock {
  char name[100];      // last part of the member name; a first byte of 0 marks the end of the archive
  char mode[8];        // not read
  char uid[8];         // not read
  char gid[8];         // not read
  char size[12];       // data length as octal text
  char mtime[12];      // not read
  char chksum[8];      // not read: the checksum is not verified
  char typeflag;       // '0' or NUL: regular file, '5': directory, anything else: nothing is created
  char linkname[100];  // not read
  char magic[6];       // not read: the ustar magic is not required
  char version[2];     // not read
  char uname[32];      // not read
  char gname[32];      // not read
  char devmajor[8];    // not read
  char devminor[8];    // not read
  char prefix[155];    // leading part of the member name
  char padding[12];    // rest of the block, not read
};
static_assert(sizeof(TarHeaderBlock) == kTarBlockSize, "a ustar header fills exactly one block");

constexpr char kTarTypeRegular = '0';      // regular file
constexpr char kTarTypeRegularOld = '\0';  // regular file, pre-POSIX form
constexpr char kTarTypeDirectory = '5';    // directory

// The fields of one header that the extractor acts on.
struct TarEntryHeader {
  std::string memberName;  // prefix + '/' + name when the prefix is not empty, else name; UTF-8
  std::uint32_t size;      // data length in bytes, by ReadTarSize
  char typeflag;           // the type flag byte as stored
};

// The size field read as octal: digits '0'..'7' accumulate modulo 2^32, NUL and blank bytes are
// passed over wherever they stand, any other byte ends the scan; at most the field's 12 bytes.
std::uint32_t ReadTarSize(const char (&field)[12]);

// The member name: the name field up to its first NUL (at most 100 bytes), preceded by the
// prefix field up to its first NUL (at most 155 bytes) and '/' when the prefix's first byte is
// not 0. At most 256 bytes.
std::string AssembleMemberName(const TarHeaderBlock& block);

// Name, size and type flag of a header block.
TarEntryHeader ParseTarHeader(const TarHeaderBlock& block);

// The bytes one entry occupies: its header block and ceil(size / 512) data blocks.
std::uint64_t TarEntrySpan(std::uint32_t size);

}  // namespace quillmar
