// The tar header block as the extractor reads it and the packer writes it: the ustar layout,
// its checksum and size fields, and the extended headers (GNU long names and link names, pax
// records) that carry what the ustar fields cannot hold.
#pragma once

#include <cstddef>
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
  char size[12];       // data length as octal text (ReadTarSize)
  char mtime[12];      // not read
  char chksum[8];      // header checksum as octal text (TarChecksumMatches)
  char typeflag;       // what the entry is: the kTarType values below
  char linkname[100];  // a hard link's target, as the name field is stored (no prefix)
  char magic[6];       // "ustar" and NUL (POSIX), or "ustar " with the version "  " (older GNU)
  char version[2];     // "00" (POSIX)
  char uname[32];      // not read
  char gname[32];      // not read
  char devmajor[8];    // not read
  char devminor[8];    // not read
  char prefix[155];    // leading part of the member name; other fields in older GNU headers
  char padding[12];    // rest of the block, not read
};
static_assert(sizeof(TarHeaderBlock) == kTarBlockSize, "a ustar header fills exactly one block");

constexpr char kTarTypeRegular = '0';       // regular file
constexpr char kTarTypeRegularOld = '\0';   // regular file, pre-POSIX form
constexpr char kTarTypeHardLink = '1';      // another name for an earlier member's file; no data of its own
constexpr char kTarTypeDirectory = '5';     // directory
constexpr char kTarTypeGnuDumpDir = 'D';    // directory with a listing of its contents as data
constexpr char kTarTypeGnuLongName = 'L';   // data: the name of the next entry
constexpr char kTarTypeGnuLongLink = 'K';   // data: the link target of the next entry
constexpr char kTarTypeGnuSparse = 'S';     // a file stored as a map of data runs
constexpr char kTarTypePaxExtended = 'x';   // data: records for the next entry
constexpr char kTarTypePaxGlobal = 'g';     // data: records for every later entry

constexpr char kTarMagicPosix[6] = {'u', 's', 't', 'a', 'r', '\0'};
constexpr char kTarVersionPosix[2] = {'0', '0'};
constexpr char kTarMagicOldGnu[8] = {'u', 's', 't', 'a', 'r', ' ', ' ', '\0'};  // magic and version together

// The fields of one header that the extractor acts on.
struct TarEntryHeader {
  std::string memberName;  // prefix + '/' + name when the prefix is not empty, else name; UTF-8
  bool sizeValid;          // the size field held a well-formed octal number below 2^32
  std::uint32_t size;      // data length in bytes, by ReadTarSize; 0 when not valid
  char typeflag;           // the type flag byte as stored
  std::string linkName;    // the linkname field up to its first NUL (at most 100 bytes); UTF-8
};

// The size field as an octal number: leading blanks, then digits '0'..'7', then nothing but
// NUL or blank bytes to the field's end (a field of only NULs or blanks reads 0; twelve digits
// fill it). False for anything else: another character, a blank between digits, the base-256
// form (first byte 0x80 or 0xFF), or a value of 4 GiB or more, which no package can hold.
bool ReadTarSize(const char (&field)[12], std::uint32_t* size);

// The checksum test: the checksum field, read as octal like the size field, equals the sum of
// the header's 512 bytes with the checksum field taken as 8 blanks, the bytes counted unsigned
// or (as some writers did) signed.
bool TarChecksumMatches(const TarHeaderBlock& block);

// The stored checksum for a header whose checksum field is blank: the unsigned byte sum.
std::uint32_t TarHeaderChecksum(const TarHeaderBlock& block);

// The member name: the name field up to its first NUL (at most 100 bytes), preceded by the
// prefix field up to its first NUL (at most 155 bytes) and '/' when the prefix's first byte is
// not 0. Headers of the older GNU form keep other fields where the prefix would be: their name
// is the name field alone. At most 256 bytes.
std::string AssembleMemberName(const TarHeaderBlock& block);

// Name, size, type flag and link name of a header block.
TarEntryHeader ParseTarHeader(const TarHeaderBlock& block);

// The bytes one entry occupies: its header block and ceil(size / 512) data blocks.
std::uint64_t TarEntrySpan(std::uint64_t size);

// What a pax extended header ('x') says about the entry after it.
struct PaxOverrides {
  bool hasPath = false;    // a "path" record with a value
  std::string path;        // its value, UTF-8
  bool hasLinkPath = false;  // a "linkpath" record with a value
  std::string linkPath;      // its value, UTF-8
  bool hasSize = false;    // a "size" record with a value
  std::uint32_t size = 0;  // its value
};

// Reads the records data[0 .. length) of a pax extended header into `overrides`. Each record
// is "<length> <keyword>=<value>\n", the length in decimal counting the whole record. "path",
// "linkpath" and "size" are taken (a later record wins; an empty value drops the earlier one),
// every other keyword is passed over. False for a malformed record (a length that is not
// decimal, runs past the data, or leaves no room for "k=\n"; no '=' or no final newline), a
// size that is not decimal or reaches 4 GiB, a path or link path holding a NUL, and for the
// "GNU.sparse." keywords, whose file could not be written as stored.
bool ReadPaxRecords(const std::uint8_t* data, std::uint64_t length, PaxOverrides* overrides);

}  // namespace quillmar
