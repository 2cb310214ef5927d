// Looking inside a packed setup exe, or a package as --package-only writes it: the package, and
// what the bootstrap makes of it, decoded through the bootstrap's own path (package_decoding.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/package_decoding.h"

namespace quillmar {

// One member of the archive as the bootstrap's tar reader sees it: long names and pax records
// applied, extended headers not listed themselves.
struct ArchiveEntry {
  std::string memberName;  // UTF-8, as stored (a directory's usually ends in '/')
  char typeflag;           // '0' or NUL a file, '5' a directory, '1' a hard link (unpacked as a copy), others are not unpacked
  std::uint32_t size;      // data bytes; a hard link's: those of the file it names
  std::string linkName;    // UTF-8 link target as stored; empty for most types
};

// The package of `file`: resource RT_RCDATA 101 (any language) of a setup exe (a file that
// begins with "MZ"), or else the whole file, taken for a package as --package-only writes it.
// False with `error` set when an exe is no PE image or has no package.
bool FindSetupPackage(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>* package, std::string* error);

// A package as the bootstrap decodes it.
struct SetupDecoding {
  PackageDecoding decoding;            // the verdict, the header, the refused member
  std::vector<std::uint8_t> archive;   // the inflated archive (rawLength bytes) once allocated
  std::vector<ArchiveEntry> entries;   // the members the archive walk passed, in order
};

// Decodes `package` exactly as the unpack worker does before it writes anything.
void DecodeSetupPackage(const std::vector<std::uint8_t>& package, SetupDecoding* result);

// Why the bootstrap refuses the package, as a clause about the setup ("its zlib header ...")
// followed by what the bootstrap does and what to do about it; empty when it is accepted.
std::string PackageRefusalText(const std::vector<std::uint8_t>& package, const SetupDecoding& decoded);

}  // namespace quillmar
