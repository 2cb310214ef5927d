#include "archive/tar_header.h"

#include <cstring>
#include <string_view>

namespace quillmar {
namespace {

constexpr std::uint64_t kLargestSize = 0xFFFFFFFFull;  // sizes are 32-bit: the package's rawLength is

// Length of a fixed-width text field: up to its first NUL, or its whole width.
size_t FieldLength(const char* field, size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return nul == nullptr ? width : static_cast<size_t>(static_cast<const char*>(nul) - field);
}

// An octal field: leading blanks, digits, then only NULs and blanks. *value gets the number,
// which must not exceed `largest`.
bool ReadOctalField(const char* field, size_t width, std::uint64_t largest, std::uint64_t* value) {
  size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  std::uint64_t number = 0;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
    number = number * 8 + static_cast<std::uint64_t>(field[i] - '0');
    // Testing after each digit keeps number at or below 8 * largest + 7, so the 64-bit value
    // cannot wrap however wide the field is.
    if (number > largest) return false;
  }
  for (; i < width; ++i) {
    // A base-256 field stops the digit loop at its first byte and is refused here, as is a digit
    // that follows a blank.
    if (field[i] != '\0' && field[i] != ' ') return false;
  }
  *value = number;
  return true;
}

bool IsOldGnuHeader(const TarHeaderBlock& block) {
  return std::memcmp(block.magic, kTarMagicOldGnu, sizeof(kTarMagicOldGnu)) == 0;
}

// A decimal number of at most `largest`, the whole of `text`, at least one digit.
bool ReadDecimal(std::string_view text, std::uint64_t largest, std::uint64_t* value) {
  if (text.empty()) return false;
  std::uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    if (number > largest) return false;
  }
  *value = number;
  return true;
}

}  // namespace

bool ReadTarSize(const char (&field)[12], std::uint32_t* size) {
  std::uint64_t value = 0;
  if (!ReadOctalField(field, sizeof(field), kLargestSize, &value)) return false;
  *size = static_cast<std::uint32_t>(value);
  return true;
}

std::uint32_t TarHeaderChecksum(const TarHeaderBlock& block) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
  std::uint32_t sum = 0;
  for (size_t i = 0; i < sizeof(block); ++i) sum += bytes[i];
  return sum;
}

bool TarChecksumMatches(const TarHeaderBlock& block) {
  std::uint64_t stored = 0;
  if (!ReadOctalField(block.chksum, sizeof(block.chksum), 0xFFFFFFFFull, &stored)) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
  const size_t fieldStart = offsetof(TarHeaderBlock, chksum);
  const size_t fieldEnd = fieldStart + sizeof(block.chksum);
  std::int64_t unsignedSum = 0;
  std::int64_t signedSum = 0;
  for (size_t i = 0; i < sizeof(block); ++i) {
    const unsigned char byte = i >= fieldStart && i < fieldEnd ? ' ' : bytes[i];
    unsignedSum += byte;
    // A byte of 0xC3 adds 195 to the unsigned sum and -61 to this one; a header of plain ASCII
    // gives the same sum both ways.
    signedSum += static_cast<signed char>(byte);
  }
  return static_cast<std::int64_t>(stored) == unsignedSum || static_cast<std::int64_t>(stored) == signedSum;
}

std::string AssembleMemberName(const TarHeaderBlock& block) {
  std::string name(block.name, FieldLength(block.name, sizeof(block.name)));
  if (block.prefix[0] == '\0' || IsOldGnuHeader(block)) return name;
  std::string member(block.prefix, FieldLength(block.prefix, sizeof(block.prefix)));
  member += '/';
  member += name;
  return member;
}

TarEntryHeader ParseTarHeader(const TarHeaderBlock& block) {
  TarEntryHeader header{AssembleMemberName(block), false, 0, block.typeflag,
                        std::string(block.linkname, FieldLength(block.linkname, sizeof(block.linkname)))};
  header.sizeValid = ReadTarSize(block.size, &header.size);
  return header;
}

// For example, 513 bytes need (513 + 511) / 512 = 2 data blocks, a span of 1536; size 0 leaves the
// header's 512 alone.
std::uint64_t TarEntrySpan(std::uint64_t size) {
  const std::uint64_t dataBlocks = (size + kTarBlockSize - 1) / kTarBlockSize;
  return kTarBlockSize + kTarBlockSize * dataBlocks;
}

bool ReadPaxRecords(const std::uint8_t* data, std::uint64_t length, PaxOverrides* overrides) {
  const std::string_view records(reinterpret_cast<const char*>(data), length);
  std::uint64_t at = 0;
  while (at < records.size()) {
    const std::string_view rest = records.substr(at);
    const size_t blank = rest.find(' ');
    std::uint64_t recordLength = 0;
    if (blank == std::string_view::npos || !ReadDecimal(rest.substr(0, blank), rest.size(), &recordLength)) return false;
    // The length, the blank, a keyword of at least one byte, '=', the newline.
    if (recordLength < blank + 4) return false;
    const std::string_view record = rest.substr(blank + 1, recordLength - blank - 1);
    if (record.back() != '\n') return false;
    const size_t equals = record.find('=');
    if (equals == 0 || equals == std::string_view::npos) return false;
    const std::string_view keyword = record.substr(0, equals);
    const std::string_view value = record.substr(equals + 1, record.size() - equals - 2);
    if (keyword == "path" || keyword == "linkpath") {
      if (value.find('\0') != std::string_view::npos) return false;
      const bool path = keyword == "path";
      (path ? overrides->hasPath : overrides->hasLinkPath) = !value.empty();
      (path ? overrides->path : overrides->linkPath) = std::string(value);
    } else if (keyword == "size") {
      std::uint64_t size = 0;
      if (!value.empty() && !ReadDecimal(value, kLargestSize, &size)) return false;
      overrides->hasSize = !value.empty();
      overrides->size = static_cast<std::uint32_t>(size);
    } else if (keyword.substr(0, 11) == "GNU.sparse.") {
      return false;
    }
    at += recordLength;
  }
  return true;
}

}  // namespace quillmar
