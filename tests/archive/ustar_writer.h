// Builds ustar archives in memory for the extractor's tests.
#pragma once

#include <cstdint>
#include <string>

namespace quillmar::test {

// One header block. `name` and `prefix` are copied up to their field widths (100 and 155), with
// no terminator when they fill them. `sizeField`, when not empty, is stored in place of the
// octal size (up to 12 bytes, raw); otherwise `size` is written as 11 octal digits and a NUL.
// The checksum is filled in as a tar writer would; FixChecksum fills it in again after a change.
struct UstarHeaderFields {
  std::string name;       // name field
  std::uint32_t size = 0;  // written as octal unless sizeField is given
  char typeflag = '0';    // type flag byte
  std::string prefix;     // prefix field
  std::string sizeField;  // raw size field bytes, for the size rule's cases
  std::string linkname;   // linkname field, copied up to its width (100)
};

std::string UstarHeader(const UstarHeaderFields& fields);

// Stores the checksum of the 512-byte header at `header` in its checksum field.
void FixChecksum(char* header);

// Appends a header for `data` and the data padded to whole blocks.
void AppendEntry(std::string* archive, const std::string& name, const std::string& data, char typeflag = '0',
                 const std::string& prefix = "");

// Appends a hard link ('1') named `name` to `target` (the linkname field), size 0.
void AppendHardLink(std::string* archive, const std::string& name, const std::string& target);

// Appends a directory entry (type '5', size 0).
void AppendDirectory(std::string* archive, const std::string& name);

// Appends a GNU long-name entry ('L', named "././@LongLink") whose data is `name` and a NUL.
void AppendLongName(std::string* archive, const std::string& name, char typeflag = 'L');

// One pax record "<length> <keywordAndValue>\n", the length counting the whole record.
std::string PaxRecord(const std::string& keywordAndValue);

// Appends a pax extended header ('x', or 'g' for a global one) whose data is `records`.
void AppendPaxHeader(std::string* archive, const std::string& records, char typeflag = 'x');

// Appends the two zero blocks that end an archive.
void AppendEndMarker(std::string* archive);

// The archive bytes as the extractor takes them.
inline const std::uint8_t* Bytes(const std::string& archive) {
  return reinterpret_cast<const std::uint8_t*>(archive.data());
}

}  // namespace quillmar::test
