// Builds ustar archives in memory for the extractor's tests.
#pragma once

#include <cstdint>
#include <string>

namespace quillmar::test {

// One header block. `name` and `prefix` are copied up to their field widths (100 and 155), with
// no terminator when they fill them. `sizeField`, when not empty, is stored in place of the
// octal size (up to 12 bytes, raw); otherwise `size` is written as 11 octal digits and a NUL.
// The checksum is filled in as a tar writer would, though the extractor never reads it.
struct UstarHeaderFields {
  std::string name;       // name field
  std::uint32_t size = 0;  // written as octal unless sizeField is given
  char typeflag = '0';    // type flag byte
  std::string prefix;     // prefix field
  std::string sizeField;  // raw size field bytes, for the size rule's cases
};

std::string UstarHeader(const UstarHeaderFields& fields);

// Appends a header for `data` and the data padded to whole blocks.
void AppendEntry(std::string* archive, const std::string& name, const std::string& data, char typeflag = '0',
                 const std::string& prefix = "");

// Appends a directory entry (type '5', size 0).
void AppendDirectory(std::string* archive, const std::string& name);

// Appends the two zero blocks that end an archive.
void AppendEndMarker(std::string* archive);

// The archive bytes as the extractor takes them.
inline const std::uint8_t* Bytes(const std::string& archive) {
  return reinterpret_cast<const std::uint8_t*>(archive.data());
}

}  // namespace quillmar::test
