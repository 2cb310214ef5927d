#include "tests/bootstrap/test_package.h"

#include <cstdio>
#include <cstring>

namespace quillmar::testing {
namespace {

// Octal digits filling all but the last byte of the field, which stays NUL.
void PutOctal(std::uint8_t* field, size_t width, std::uint64_t value) {
  for (size_t i = width - 1; i-- > 0; value >>= 3) field[i] = static_cast<std::uint8_t>('0' + (value & 7));
  field[width - 1] = 0;
}

void PutLittleEndian32(std::vector<std::uint8_t>* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> BuildTestTar(const std::vector<TestEntry>& entries) {
  std::vector<std::uint8_t> tar;
  for (const TestEntry& entry : entries) {
    std::uint8_t header[512] = {};
    std::string name = entry.name;
    std::string prefix;
    if (name.size() > 100) {
      size_t cut = name.rfind('/', name.size() - 1 > 155 ? 155 : name.size() - 1);
      prefix = name.substr(0, cut);
      name = name.substr(cut + 1);
    }
    std::memcpy(header, name.data(), name.size());
    PutOctal(header + 100, 8, 0644);
    PutOctal(header + 108, 8, 0);
    PutOctal(header + 116, 8, 0);
    PutOctal(header + 124, 12, entry.typeFlag == '0' ? entry.data.size() : 0);
    PutOctal(header + 136, 12, 0);
    header[156] = static_cast<std::uint8_t>(entry.typeFlag);
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    std::memcpy(header + 345, prefix.data(), prefix.size());
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (std::uint8_t byte : header) sum += byte;
    PutOctal(header + 148, 7, sum);
    tar.insert(tar.end(), header, header + 512);
    if (entry.typeFlag == '0') {
      tar.insert(tar.end(), entry.data.begin(), entry.data.end());
      tar.resize(tar.size() + (512 - entry.data.size() % 512) % 512, 0);
    }
  }
  tar.resize(tar.size() + 1024, 0);
  return tar;
}

std::vector<std::uint8_t> StoredZlibStream(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> stream = {0x78, 0x01};
  size_t offset = 0;
  do {
    size_t length = raw.size() - offset < 65535 ? raw.size() - offset : 65535;
    bool final = offset + length == raw.size();
    stream.push_back(final ? 1 : 0);  // BFINAL, BTYPE 0, then the byte boundary
    stream.push_back(static_cast<std::uint8_t>(length));
    stream.push_back(static_cast<std::uint8_t>(length >> 8));
    stream.push_back(static_cast<std::uint8_t>(~length));
    stream.push_back(static_cast<std::uint8_t>(~length >> 8));
    stream.insert(stream.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                  raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < raw.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  std::uint32_t adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));
  return stream;
}

std::vector<std::uint8_t> BuildTestPackage(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> stream = StoredZlibStream(raw);
  std::vector<std::uint8_t> package = {'Q', 'M', 'B', 'K'};
  PutLittleEndian32(&package, static_cast<std::uint32_t>(stream.size()));
  PutLittleEndian32(&package, static_cast<std::uint32_t>(raw.size()));
  PutLittleEndian32(&package, 0);
  package.insert(package.end(), stream.begin(), stream.end());
  return package;
}

}  // namespace quillmar::testing
