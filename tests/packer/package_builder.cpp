#include "tests/packer/package_builder.h"

#include <fstream>

#include "package/package_writer.h"
#include "tools/tree/tar_writer.h"
#include "tools/pack/zlib_stream.h"

namespace quillmar {
namespace {

bool ReadFileInto(const TreeEntry& entry, std::uint8_t* out, std::string* error) {
  std::ifstream file(entry.source, std::ios::binary);
  if (!file) {
    *error = "\"" + entry.memberName + "\": cannot be opened for reading";
    return false;
  }
  file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(entry.size));
  if (static_cast<std::uint64_t>(file.gcount()) != entry.size || file.peek() != std::ifstream::traits_type::eof()) {
    *error = "\"" + entry.memberName + "\": changed size while it was packed (listed with " +
             std::to_string(entry.size) + " bytes)";
    return false;
  }
  return true;
}

}  // namespace

bool BuildArchive(const RuntimeTree& tree, std::vector<std::uint8_t>* archive,
                  const std::function<void(std::uint64_t)>& progress, std::string* error) {
  archive->assign(tree.archiveSize, 0);
  std::uint64_t cursor = 0;
  std::uint64_t bytesRead = 0;
  for (const TreeEntry& entry : tree.entries) {
    if (!entry.linkName.empty()) {
      // A file stored once already: a hard link to it, no data.
      WriteTarMemberHeaders(entry.memberName, 0, kTarTypeHardLink, archive->data() + cursor, entry.linkName);
      cursor += TarMemberSpan(entry.memberName, 0, entry.linkName);
      continue;
    }
    const std::uint64_t headers = WriteTarMemberHeaders(entry.memberName, entry.size,
                                                        entry.isDirectory ? kTarTypeDirectory : kTarTypeRegular,
                                                        archive->data() + cursor);
    if (!entry.isDirectory && entry.size > 0 && !ReadFileInto(entry, archive->data() + cursor + headers, error)) {
      return false;
    }
    cursor += TarMemberSpan(entry.memberName, entry.size);
    if (!entry.isDirectory) {
      bytesRead += entry.size;
      if (progress) progress(bytesRead);
    }
  }
  // The rest, two blocks or more, is already zero: the end marker.
  return true;
}

std::vector<std::uint8_t> BuildPackage(const std::vector<std::uint8_t>& zlibStream, std::uint32_t rawLength,
                                       const std::vector<std::uint32_t>& chunkStarts) {
  const std::vector<std::uint8_t> index = ChunkIndexBytes(chunkStarts, static_cast<std::uint32_t>(kCompressionChunkSize));
  std::uint8_t header[kPackageHeaderSize];
  PutPackageHeader(header, static_cast<std::uint32_t>(zlibStream.size()), rawLength);
  std::vector<std::uint8_t> package(header, header + kPackageHeaderSize);
  package.insert(package.end(), zlibStream.begin(), zlibStream.end());
  package.insert(package.end(), index.begin(), index.end());
  return package;
}

}  // namespace quillmar
