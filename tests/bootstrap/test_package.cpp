#include "tests/bootstrap/test_package.h"

#include "tests/archive/ustar_writer.h"

namespace quillmar::test {
namespace {

void PutLittleEndian32(std::vector<std::uint8_t>* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> BuildTestTar(const std::vector<TestEntry>& entries) {
  std::string tar;
  for (const TestEntry& entry : entries) {
    // Names longer than the name field go into prefix and name, split at a '/'.
    std::string name = entry.name;
    std::string prefix;
    if (name.size() > 100) {
      // The search starts at index 155 at the latest, so a slash found there leaves a prefix of
      // 155 bytes, the size of ustar's field; the slash itself is stored in neither part.
      size_t cut = name.rfind('/', name.size() - 1 > 155 ? 155 : name.size() - 1);
      prefix = name.substr(0, cut);
      name = name.substr(cut + 1);
    }
    test::AppendEntry(&tar, name, entry.typeFlag == '0' ? entry.data : std::string(), entry.typeFlag, prefix);
  }
  test::AppendEndMarker(&tar);
  return std::vector<std::uint8_t>(tar.begin(), tar.end());
}

std::vector<std::uint8_t> StoredZlibStream(const std::vector<std::uint8_t>& raw, std::uint32_t chunkRawSize,
                                           std::vector<std::uint32_t>* boundaries) {
  std::vector<std::uint8_t> stream = {0x78, 0x01};
  size_t offset = 0;
  do {
    if (chunkRawSize != 0 && offset != 0 && offset % chunkRawSize == 0) {
      boundaries->push_back(static_cast<std::uint32_t>(stream.size() - 2));  // a chunk begins here
    }
    size_t length = raw.size() - offset < 65535 ? raw.size() - offset : 65535;
    if (chunkRawSize != 0 && offset / chunkRawSize != (offset + length - 1) / chunkRawSize) {
      length = (offset / chunkRawSize + 1) * chunkRawSize - offset;  // no block crosses a chunk's end
    }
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

std::vector<std::uint8_t> StoredZlibStream(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint32_t> boundaries;
  return StoredZlibStream(raw, 0, &boundaries);
}

std::vector<std::uint8_t> BuildTestPackage(const std::vector<std::uint8_t>& raw, std::uint32_t chunkRawSize) {
  std::vector<std::uint32_t> boundaries;
  std::vector<std::uint8_t> stream = StoredZlibStream(raw, chunkRawSize, &boundaries);
  std::vector<std::uint8_t> package = {'Q', 'M', 'B', 'K'};
  PutLittleEndian32(&package, static_cast<std::uint32_t>(stream.size()));
  PutLittleEndian32(&package, static_cast<std::uint32_t>(raw.size()));
  PutLittleEndian32(&package, 0);
  package.insert(package.end(), stream.begin(), stream.end());
  if (!boundaries.empty()) {
    package.insert(package.end(), {'Q', 'M', 'C', 'I'});
    PutLittleEndian32(&package, chunkRawSize);
    PutLittleEndian32(&package, static_cast<std::uint32_t>(boundaries.size()));
    for (std::uint32_t boundary : boundaries) PutLittleEndian32(&package, boundary);
  }
  return package;
}

}  // namespace quillmar::test
