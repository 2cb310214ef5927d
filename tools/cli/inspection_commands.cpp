#include "tools/cli/inspection_commands.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "archive/tar_extractor.h"
#include "package/chunk_index.h"
#include "package/package_header.h"
#include "platform/text_conversion.h"
#include "tools/host/host_io.h"
#include "tools/pack/setup_decoding.h"
#include "tools/pe/setup_contents.h"
#include "tools/pe/setup_record.h"
#include "tools/pe/texts_file.h"
#include "tools/pe/theme_file.h"
#include "tools/pe/version_resource.h"
#include "tools/tree/name_display.h"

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

// The splash's theme of the setup as --list shows it: one "theme: KEY #RRGGBB" line per
// colour the theme resource gives, "theme: none" without one (or with one that gives none), and
// one line saying so for a resource that the bootstrap would ignore.
void PrintSetupTheme(const SetupContents& contents) {
  if (contents.themeDamaged) {
    std::printf("  theme: damaged, the splash keeps its built-in colours\n");
    return;
  }
  bool any = false;
  for (std::size_t key = 0; key < kSplashColourCount; ++key) {
    if (!contents.theme.given[key]) continue;
    std::printf("  theme: %s %s\n", kSplashColourKeyNames[key], ColourText(contents.theme.colour[key]).c_str());
    any = true;
  }
  if (!any) std::printf("  theme: none\n");
}

// A setup (or a package file) read and decoded as the bootstrap would decode it, and checked
// against its record.
struct OpenedSetup {
  std::vector<std::uint8_t> file;     // the whole file
  std::vector<std::uint8_t> package;  // its package
  bool isPackageFile = false;         // the file is the package itself, not an exe
  SetupDecoding decoded;
  SetupRecordCheck record;            // an exe's check against its record
};

// Reads options.setup, decodes its package and checks an exe against its record. False (with
// the reason printed) when the file cannot be read or holds no package.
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
  // The record's digests are taken beside the decoding, which they do not depend on.
  std::thread recordCheck;
  if (!setup->isPackageFile) recordCheck = std::thread([setup] { CheckSetupRecord(setup->file, &setup->record); });
  DecodeSetupPackage(setup->package, &setup->decoded);
  if (recordCheck.joinable()) recordCheck.join();
  return true;
}

bool AcceptedWithoutRecord(const PackOptions& options, const OpenedSetup& setup) {
  return !setup.isPackageFile && setup.record.verdict == SetupRecordVerdict::kNoRecord && options.allowUnrecorded;
}

// The refusals of a setup whose package the bootstrap would refuse, and of an exe whose bytes
// are not the ones its record says its packer wrote, each on a line; 0 when both pass.
int RefusalOf(const PackOptions& options, const OpenedSetup& setup) {
  const std::string refusal = PackageRefusalText(setup.package, setup.decoded);
  const std::string recordRefusal =
      setup.isPackageFile || AcceptedWithoutRecord(options, setup) ? std::string() : SetupRecordRefusalText(setup.record);
  if (!refusal.empty()) {
    const bool noPackage = setup.isPackageFile && setup.decoded.decoding.verdict == PackageVerdict::kBadHeader;
    Fail(Text(options.setup) + ": " + (noPackage ? "it is neither a setup exe (no MZ header) nor a package: " : "") + refusal);
  }
  if (!recordRefusal.empty()) Fail(Text(options.setup) + ": " + recordRefusal);
  return refusal.empty() && recordRefusal.empty() ? 0 : 1;
}

// The note for a setup taken without a record (--allow-unrecorded), unless --quiet.
void NoteWithoutRecord(const PackOptions& options, const OpenedSetup& setup) {
  if (!AcceptedWithoutRecord(options, setup) || options.quiet) return;
  std::printf("note: %s carries no record of the bytes its packer wrote; its package alone was checked\n",
              Text(options.setup).c_str());
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::string Hex4(int value) {
  char text[8];
  std::snprintf(text, sizeof(text), "%04X", static_cast<unsigned>(value));
  return text;
}

// A LANGID in four hex digits and, when it is one of the names --texts takes, that name.
std::string LanguageText(int language) {
  const std::string tag = LanguageTag(static_cast<std::uint16_t>(language));
  return Hex4(language) + (tag.empty() ? "" : " " + tag);
}

// What the packer put into the setup, one "key: value" line each (the README lists the keys):
// the codec (with LZMA2 its filter) and its chunks, and for an exe its texts, silent arguments, icon, version
// information, execution level, signature and record.
void PrintContents(const OpenedSetup& setup, const SetupContents& contents, std::uint32_t chunks) {
  const PackageVerdict verdict = setup.decoded.decoding.verdict;
  if (verdict != PackageVerdict::kBadHeader) {
    std::printf("codec: %s\n", setup.decoded.decoding.codec == PackageCodec::kLzma2 ? "lzma" : "deflate");
  }
  if (verdict != PackageVerdict::kBadHeader && setup.decoded.decoding.codec == PackageCodec::kLzma2) {
    const std::uint16_t filter = setup.decoded.decoding.header2.filter;
    std::printf("filter: %s\n", filter == kPackageFilterX86    ? "x86"
                                 : filter == kPackageFilterNone ? "none"
                                                                : ("unknown " + std::to_string(filter)).c_str());
  }
  if (verdict != PackageVerdict::kBadHeader && verdict != PackageVerdict::kStreamOutsidePackage) std::printf("chunks: %u\n", chunks);
  if (setup.isPackageFile) return;
  std::vector<std::string> languages;
  for (const CarriedTextSet& set : contents.textSets) languages.push_back(LanguageText(set.language));
  std::printf("texts: %s\n", contents.textsDamaged ? "damaged" : languages.empty() ? "none" : Joined(languages, ", ").c_str());
  for (const CarriedTextSet& set : contents.textSets) {
    std::printf("texts.%s: %s\n", Hex4(set.language).c_str(), Joined(set.keys, " ").c_str());
  }
  std::printf("silent-arguments: %zu\n", contents.silentArguments.size());
  for (const std::u16string& argument : contents.silentArguments) std::printf("silent-when: %s\n", WideToUtf8Text(argument).c_str());
  std::vector<std::string> sizes;
  for (const CarriedIconImage& image : contents.iconImages) {
    sizes.push_back(std::to_string(image.width) + "x" + std::to_string(image.height));
  }
  std::printf("icon: %s\n", sizes.empty() ? "none" : Joined(sizes, " ").c_str());
  std::printf("version-language: %s\n", contents.versionLanguage < 0 ? "none" : LanguageText(contents.versionLanguage).c_str());
  for (const auto& [key, value] : contents.versionStrings) {
    std::printf("version.%s: %s\n", WideToUtf8Text(key).c_str(), WideToUtf8Text(value).c_str());
  }
  std::printf("execution-level: %s\n", contents.executionLevel.empty() ? "none" : contents.executionLevel.c_str());
  const SetupRecordCheck& record = setup.record;
  if (record.certificateSize == 0) {
    std::printf("signature: none\n");
  } else {
    std::printf("signature: certificate table of %u bytes\n", record.certificateSize);
  }
  switch (record.verdict) {
    case SetupRecordVerdict::kNoRecord: std::printf("record: none\n"); return;
    case SetupRecordVerdict::kDamagedRecord: std::printf("record: damaged\n"); return;
    case SetupRecordVerdict::kUnknownVersion: std::printf("record: version %u (unknown)\n", record.version); return;
    default: std::printf("record: version %u\n", record.version); break;
  }
  if (record.verdict == SetupRecordVerdict::kShorter) return;
  std::printf("setup-digest: %s\n", record.setupDigestMatches ? "matches" : "differs");
  std::printf("package-digest: %s\n", record.packageDigestMatches ? "matches" : "differs");
}

// The second form's header and piece index, as --list shows them; the pieces counted in *pieces.
void ListLzma2Package(const std::vector<std::uint8_t>& package, const PackageDecoding& decoding, bool decoded,
                      std::uint32_t* pieces) {
  const Package2Header& header = decoding.header2;
  std::printf("  magic QMPK, version %u, codec %u (%s), rawLength %llu, dataLength %llu%s\n", header.version,
              header.codec, header.codec == kPackageCodecLzma2 ? "LZMA2" : "unknown",
              static_cast<unsigned long long>(header.rawLength), static_cast<unsigned long long>(header.dataLength),
              decoded ? ", Adler-32 matches" : "");
  PieceIndex index;
  if (decoding.verdict != PackageVerdict::kUnsupportedFormat && decoding.verdict != PackageVerdict::kStreamOutsidePackage &&
      ReadPieceIndex(package.data(), static_cast<std::uint32_t>(package.size()), header, &index)) {
    std::printf("  piece index: %llu pieces of %llu archive bytes\n", static_cast<unsigned long long>(index.pieceCount),
                static_cast<unsigned long long>(index.chunkRawSize));
    *pieces = static_cast<std::uint32_t>(index.pieceCount);
  }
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
  const bool inflated = StageOf(decoding.verdict) == PackageStage::kArchive;
  std::uint32_t chunks = 1;
  if (decoding.codec == PackageCodec::kLzma2 && decoding.verdict != PackageVerdict::kBadHeader) {
    ListLzma2Package(package, decoding, inflated, &chunks);
  } else if (decoding.verdict != PackageVerdict::kBadHeader) {
    std::printf("  magic QMBK, compressedLength %u, rawLength %u, reserved %u\n", header.compressedLength,
                header.rawLength, header.reserved);
  }
  if (decoding.codec == PackageCodec::kDeflate && decoding.verdict != PackageVerdict::kBadHeader &&
      package.size() >= kPackageHeaderSize + kZlibHeaderSize) {
    std::printf("  zlib stream: header %02X %02X%s\n", package[kPackageHeaderSize], package[kPackageHeaderSize + 1],
                inflated ? ", Adler-32 matches" : "");
  }
  ChunkIndex index;
  if (decoding.codec == PackageCodec::kDeflate && decoding.verdict != PackageVerdict::kBadHeader &&
      decoding.verdict != PackageVerdict::kStreamOutsidePackage &&
      ReadChunkIndex(package.data(), static_cast<std::uint32_t>(package.size()), header, &index)) {
    std::printf("  chunk index: %u chunks of %u archive bytes\n", index.chunkCount, index.chunkRawSize);
    chunks = index.chunkCount;
  }
  SetupContents contents;
  if (!setup.isPackageFile) {
    std::string ignored;
    ReadSetupContents(setup.file, &contents, &ignored);
    std::printf("  manifest execution level: %s\n", contents.executionLevel.empty() ? "(none)" : contents.executionLevel.c_str());
    for (const auto& [key, value] : contents.versionStrings) {
      std::printf("  version %s: %s\n", WideToUtf8Text(key).c_str(), WideToUtf8Text(value).c_str());
    }
    PrintSetupTheme(contents);
  }
  PrintContents(setup, contents, chunks);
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
  if (RefusalOf(options, setup) != 0) return 1;
  NoteWithoutRecord(options, setup);
  return 0;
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
  NoteWithoutRecord(options, setup);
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
