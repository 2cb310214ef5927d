#include "tools/pack/setup_writer.h"

#include <cerrno>

#include "tools/host/host_io.h"

namespace quillmar {
namespace {

bool WriteAt(std::FILE* file, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  return SeekHostFile(file, offset) && std::fwrite(data, 1, size, file) == size;
}

}  // namespace

bool WriteSetup(const RuntimeTree& tree, const std::vector<std::uint8_t>& stub, const EmbedOptions& embedOptions,
                PackageStreamSettings settings, std::FILE* file, SetupWritten* written, std::string* error) {
  PackageStreamResult package;
  if (stub.empty()) {
    settings.fileOffset = 0;
    settings.checksumOffset = SIZE_MAX;
    if (!WritePackageStream(tree, file, settings, &package, error)) return false;
    *written = {package.packageSize, package.archiveSize, package.packageSize, {}};
    return std::fflush(file) == 0 || (*error = "cannot write the package: " + ErrorText(errno), false);
  }

  // Where the package goes does not depend on its size: laid out once for an empty one.
  EmbedLayout layout;
  if (!LayOutPackage(stub, 0, embedOptions, &layout, error)) return false;
  settings.fileOffset = layout.packageOffset;
  settings.checksumOffset = layout.checksumOffset;
  if (!WritePackageStream(tree, file, settings, &package, error)) return false;
  if (package.packageSize > 0xFFFFFFFFull) {
    *error = "the packed exe would be 4 GiB or more, which Windows cannot load";
    return false;
  }
  const std::uint64_t packageOffset = layout.packageOffset;
  if (!LayOutPackage(stub, static_cast<std::uint32_t>(package.packageSize), embedOptions, &layout, error)) return false;
  if (layout.packageOffset != packageOffset) {
    *error = "the stub's resource layout moved the package; it cannot be written in place";
    return false;
  }
  SealLayout(&layout, package.packageDigest, package.checksumWords);
  const std::size_t before = static_cast<std::size_t>(layout.packageOffset);
  if (!WriteAt(file, 0, layout.held.data(), before) ||
      !WriteAt(file, layout.packageOffset + layout.packageSize, layout.held.data() + before, layout.held.size() - before) ||
      std::fflush(file) != 0) {
    *error = "cannot write the setup: " + ErrorText(errno);
    return false;
  }
  *written = {layout.held.size() + layout.packageSize, package.archiveSize, package.packageSize, std::move(layout.notes)};
  return true;
}

}  // namespace quillmar
