#include "tests/archive/ustar_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quillmar::test {
namespace {

void CopyField(char* block, size_t offset, size_t width, const std::string& text) {
  std::memcpy(block + offset, text.data(), std::min(width, text.size()));
}

}  // namespace

std::string UstarHeader(const UstarHeaderFields& fields) {
  std::string block(512, '\0');
  char* b = block.data();
  CopyField(b, 0, 100, fields.name);                 // name
  CopyField(b, 100, 8, std::string("0000644"));      // mode
  CopyField(b, 108, 8, std::string("0000000"));      // uid
  CopyField(b, 116, 8, std::string("0000000"));      // gid
  if (fields.sizeField.empty()) {
    char octal[16];
    std::snprintf(octal, sizeof(octal), "%011o", static_cast<unsigned>(fields.size));
    CopyField(b, 124, 12, std::string(octal));       // size, 11 digits and a NUL
  } else {
    CopyField(b, 124, 12, fields.sizeField);
  }
  CopyField(b, 136, 12, std::string("00000000000"));  // mtime
  b[156] = fields.typeflag;                          // typeflag
  CopyField(b, 157, 100, fields.linkname);           // linkname
  CopyField(b, 257, 6, std::string("ustar\0", 6));    // magic
  CopyField(b, 263, 2, std::string("00"));           // version
  CopyField(b, 345, 155, fields.prefix);             // prefix
  FixChecksum(b);
  return block;
}

void FixChecksum(char* header) {
  // The byte sum with the checksum field taken as blanks, six octal digits, NUL, blank.
  std::memset(header + 148, ' ', 8);
  unsigned sum = 0;
  for (int i = 0; i < 512; ++i) sum += static_cast<unsigned char>(header[i]);
  char checksum[8];
  // 512 bytes of 255 sum to 130560, octal 377000, so six digits always suffice.
  std::snprintf(checksum, sizeof(checksum), "%06o", sum);
  std::memcpy(header + 148, checksum, 7);
  header[155] = ' ';
}

void AppendLongName(std::string* archive, const std::string& name, char typeflag) {
  AppendEntry(archive, "././@LongLink", name + std::string(1, '\0'), typeflag);
}

std::string PaxRecord(const std::string& keywordAndValue) {
  // Starts from one digit, blank and newline: "path=a" gives 9, while "path=ab" needs two digits
  // and settles at 11.
  size_t length = keywordAndValue.size() + 3;
  while (std::to_string(length).size() + 2 + keywordAndValue.size() != length) ++length;
  return std::to_string(length) + " " + keywordAndValue + "\n";
}

void AppendPaxHeader(std::string* archive, const std::string& records, char typeflag) {
  AppendEntry(archive, "PaxHeaders/entry", records, typeflag);
}

void AppendEntry(std::string* archive, const std::string& name, const std::string& data, char typeflag,
                 const std::string& prefix) {
  UstarHeaderFields fields;
  fields.name = name;
  fields.size = static_cast<std::uint32_t>(data.size());
  fields.typeflag = typeflag;
  fields.prefix = prefix;
  *archive += UstarHeader(fields);
  *archive += data;
  // The outer remainder adds nothing after whole blocks: 700 bytes get 324 zeros, 1024 get none.
  archive->append((512 - data.size() % 512) % 512, '\0');
}

void AppendHardLink(std::string* archive, const std::string& name, const std::string& target) {
  UstarHeaderFields fields;
  fields.name = name;
  fields.typeflag = '1';
  fields.linkname = target;
  *archive += UstarHeader(fields);
}

void AppendDirectory(std::string* archive, const std::string& name) { AppendEntry(archive, name, "", '5'); }

void AppendEndMarker(std::string* archive) { archive->append(1024, '\0'); }

}  // namespace quillmar::test
