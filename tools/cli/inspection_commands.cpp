#include "tools/cli/inspection_commands.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <system_error>

#include "archive/tar_extractor.h"
#include "package/chunk_index.h"
#include "package/package_header.h"
#include "platform/text_conversion.h"
#include "tools/host/host_io.h"
#include "tools/pe/manifest_execution_level.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"
#include "tools/tree/name_display.h"
#include "tools/pack/setup_decoding.h"
#include "tools/pe/version_resource.h"

namespace quillmar {
namespace {

// A path for a message, control characters and invalid bytes escaped.
std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return DisplayPath(std::string(text.begin(), text.end()));
}

std::string WideToUtf8Text(const std::u16string& text) {
  return Text(std::filesystem::path(text));
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "quillmar-pack: %s\n", message.c_str());
  return 1;
}

// The version resource's strings of the exe `image`, as UTF-8.
std::vector<std::pair<std::string, std::string>> SetupVersionStrings(const std::vector<std::uint8_t>& image) {
  std::vector<std::pair<std::string, std::string>> result;
  PeImage pe;
  std::string ignored;
  std::vector<ResourceItem> items;
  if (!ParsePeImage(image, &pe, &ignored) || !ReadResourceItems(image, pe, &items, &ignored)) return result;
  for (const ResourceItem& item : items) {
    if (!item.type.name.empty() || item.type.id != kResourceTypeVersion) continue;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
    if (!ReadVersionStrings(item.data, &strings, &ignored)) continue;
    for (const auto& [key, value] : strings) {
      result.emplace_back(WideToUtf8Text(key), WideToUtf8Text(value));
    }
    break;
  }
  return result;
}

// A setup (or a package file) read and decoded as the bootstrap would decode it.
struct OpenedSetup {
  std::vector<std::uint8_t> file;     // the whole file
  std::vector<std::uint8_t> package;  // its package
  bool isPackageFile = false;         // the file is the package itself, not an exe
  SetupDecoding decoded;
};

// Reads options.setup and decodes its package. False (with the reason printed) when the file
// cannot be read or holds no package.
bool OpenSetup(const PackOptions& options, OpenedSetup* setup) {
  std::string error;
  if (!ReadWholeFile(options.setup, &setup->file, &error)) {
    Fail("cannot read " + Text(options.setup) + ": " + error);
    return false;
  }
  if (!FindSetupPackage(setup->file, &setup->package, &error)) {
    Fail(Text(options.setup) + ": " + error);
    return false;
  }
  setup->isPackageFile = setup->package.size() == setup->file.size();
  DecodeSetupPackage(setup->package, &setup->decoded);
  return true;
}

// The refusal of a setup whose package the bootstrap would refuse; 0 when it accepts it.
int RefusalOf(const PackOptions& options, const OpenedSetup& setup) {
  const std::string refusal = PackageRefusalText(setup.package, setup.decoded);
  if (refusal.empty()) return 0;
  const bool noPackage = setup.isPackageFile && setup.decoded.decoding.verdict == PackageVerdict::kBadHeader;
  return Fail(Text(options.setup) + ": " + (noPackage ? "it is neither a setup exe (no MZ header) nor a package: " : "") +
              refusal);
}

}  // namespace

int ListSetup(const PackOptions& options) {
  OpenedSetup setup;
  if (!OpenSetup(options, &setup)) return 1;
  const PackageDecoding& decoding = setup.decoded.decoding;
  const PackageHeader& header = decoding.header;
  const std::vector<std::uint8_t>& package = setup.package;
  if (setup.isPackageFile && decoding.verdict == PackageVerdict::kBadHeader) return RefusalOf(options, setup);
  std::printf("%s: %s, %zu bytes\n", Text(options.setup).c_str(),
              setup.isPackageFile ? "package file" : "package RT_RCDATA 101", package.size());
  if (decoding.verdict != PackageVerdict::kBadHeader) {
    std::printf("  magic QMBK, compressedLength %u, rawLength %u, reserved %u\n", header.compressedLength,
                header.rawLength, header.reserved);
  }
  const bool inflated = StageOf(decoding.verdict) == PackageStage::kArchive;
  if (decoding.verdict != PackageVerdict::kBadHeader && package.size() >= kPackageHeaderSize + kZlibHeaderSize) {
    std::printf("  zlib stream: header %02X %02X%s\n", package[kPackageHeaderSize], package[kPackageHeaderSize + 1],
                inflated ? ", Adler-32 matches" : "");
  }
  ChunkIndex index;
  if (decoding.verdict != PackageVerdict::kBadHeader && decoding.verdict != PackageVerdict::kStreamOutsidePackage &&
      ReadChunkIndex(package.data(), static_cast<std::uint32_t>(package.size()), header, &index)) {
    std::printf("  chunk index: %u chunks of %u archive bytes\n", index.chunkCount, index.chunkRawSize);
  }
  if (!setup.isPackageFile) {
    const std::string level = ImageExecutionLevel(setup.file);
    std::printf("  manifest execution level: %s\n", level.empty() ? "(none)" : level.c_str());
    for (const auto& [key, value] : SetupVersionStrings(setup.file)) {
      std::printf("  version %s: %s\n", key.c_str(), value.c_str());
    }
  }
  if (inflated) {
    const std::vector<ArchiveEntry>& entries = setup.decoded.entries;
    std::uint64_t files = 0, directories = 0, bytes = 0;
    for (const ArchiveEntry& entry : entries) {
      if (entry.typeflag == '5') ++directories;
      if (entry.typeflag == '0' || entry.typeflag == '\0') {
        ++files;
        bytes += entry.size;
      }
    }
    std::printf("  %llu files, %llu directories, %llu bytes of file data\n", static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(directories), static_cast<unsigned long long>(bytes));
    for (const ArchiveEntry& entry : entries) {
      const char* kind = entry.typeflag == '5'                           ? "dir "
                         : entry.typeflag == '0' || entry.typeflag == '\0' ? "file"
                         : entry.typeflag == '1'                           ? "link"
                                                                          : "other";
      // A hard link shows the file whose bytes it is written with.
      const std::string target = entry.typeflag == '1' ? " -> " + DisplayName(entry.linkName) : "";
      std::printf("%s %12u  %s%s\n", kind, entry.size, DisplayName(entry.memberName).c_str(), target.c_str());
    }
  }
  std::fflush(stdout);
  return RefusalOf(options, setup);
}

int VerifySetup(const PackOptions& options) {
  OpenedSetup setup;
  if (!OpenSetup(options, &setup)) return 1;
  return RefusalOf(options, setup);
}

int ExtractSetup(const PackOptions& options) {
  std::error_code status;
  const std::filesystem::path directory = options.extractDirectory;
  if (std::filesystem::exists(directory, status) &&
      (!std::filesystem::is_directory(directory, status) || !std::filesystem::is_empty(directory, status))) {
    return Fail("cannot extract into " + Text(directory) + ": it is not a new or empty directory");
  }
  OpenedSetup setup;
  if (!OpenSetup(options, &setup)) return 1;
  if (RefusalOf(options, setup) != 0) return 1;
  std::filesystem::create_directories(directory, status);
  if (status) return Fail("cannot create " + Text(directory) + ": " + status.message());
  const std::filesystem::path absolute = std::filesystem::absolute(directory, status);
  std::atomic<std::int32_t> progress{5};
  const std::vector<std::uint8_t>& archive = setup.decoded.archive;
  if (!ExtractTar(archive.data(), archive.size(), absolute.u16string(), &progress)) {
    std::vector<std::filesystem::path> made;
    std::error_code listing;
    for (std::filesystem::directory_iterator it(directory, listing), end; !listing && it != end; it.increment(listing)) {
      made.push_back(it->path());
    }
    for (const std::filesystem::path& path : made) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    return Fail(Text(options.setup) + ": the bootstrap's extractor could not write the tree into " + Text(directory) +
                " (a file it could not create or write there); nothing was left in it");
  }
  if (!options.quiet) std::printf("extracted %s into %s\n", Text(options.setup).c_str(), Text(directory).c_str());
  return 0;
}

}  // namespace quillmar
