// Looking inside a packed setup exe: its package resource, the package header, the archive
// decoded by the bootstrap's own decoder, and the archive's entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bootstrap/package_container.h"

namespace quillmar {

// One member of the archive as the bootstrap's tar reader sees it: long names and pax records
// applied, extended headers not listed themselves.
struct ArchiveEntry {
  std::string memberName;  // UTF-8, as stored (a directory's usually ends in '/')
  char typeflag;           // '0' or NUL a file, '5' a directory, others are not unpacked
  std::uint32_t size;      // data bytes
};

// The package resource (RT_RCDATA 101, any language) of the exe `image`. False with `error`
// set when the image is no PE image or has no package.
bool FindSetupPackage(const std::vector<std::uint8_t>& image, std::vector<std::uint8_t>* package, std::string* error);

// Checks the package's header as the bootstrap does and decodes its DEFLATE data with the
// bootstrap's decoder (InflateRaw) into `archive`, exactly rawLength bytes. `adlerMatches` tells
// whether the stream's Adler-32 trailer matches the archive. False with `error` set when the
// header is refused, the lengths do not fit the resource, or the data do not decode to rawLength.
bool DecodeSetupPackage(const std::vector<std::uint8_t>& package, PackageHeader* header, std::vector<std::uint8_t>* archive,
                        bool* adlerMatches, std::string* error);

// The archive's members in order, up to its end marker or its last whole block, walked as the
// bootstrap walks them. False with `error` set when the walk fails (a damaged header, data that
// runs past the end of the archive, a malformed extended header).
bool ListArchive(const std::vector<std::uint8_t>& archive, std::vector<ArchiveEntry>* entries, std::string* error);

}  // namespace quillmar
