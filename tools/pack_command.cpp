/*
 * Turns the command line into one packer action and its exit code. Packing checks the stub, icon
 * and paths, opens the partial output, lists the tree, tries the embedding with an empty package,
 * and then writes the setup and renames it. Listing and extracting share OpenSetup, which reads a
 * setup and decodes its package back into the archive. Helpers print their own errors and return a
 * failure value, so callers add no second message. Once the partial output is open, each way out
 * of packing has to finish or abandon it.
 */
#include "tools/pack_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

#include "archive/tar_extractor.h"
#include "resources/version.h"
#include "platform/text_conversion.h"
#include "tools/host_io.h"
#include "tools/icon_file.h"
#include "tools/manifest_execution_level.h"
#include "tools/output_file.h"
#include "tools/pe_image.h"
#include "tools/resource_tree.h"
#include "tools/version_resource.h"
#include "tools/pack_options.h"
#include "tools/package_builder.h"
#include "tools/runtime_tree.h"
#include "tools/setup_writer.h"
#include "tools/depfile.h"
#include "tools/input_identity.h"
#include "tools/tree_file.h"
#include "tools/setup_inspection.h"
#include "tools/stub_embedding.h"
#include "tools/zlib_stream.h"

namespace quillmar {
namespace {

constexpr char kStubFileName[] = "quillmar-bootstrap.exe";
constexpr std::size_t kMaxRefusalsShown = 100;  // more go to a file beside the output
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

using Clock = std::chrono::steady_clock;

// u8string gives UTF-8 whatever the platform's narrow encoding is; its char8_t elements are copied
// into a plain string for the printf calls.
std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Decimal megabytes: 2,500,000 bytes give 2.5.
double Megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The path class serves as the converter here: it accepts UTF-16, and Text reads it back as UTF-8.
std::string WideToUtf8Text(const std::u16string& text) {
  return Text(std::filesystem::path(text));
}

// Returns the exit code so that a caller can print and leave in one statement; the helpers that
// return bool ignore it.
int Fail(const std::string& message) {
  std::fprintf(stderr, "quillmar-pack: %s\n", message.c_str());
  return 1;
}

// One line on standard error, rewritten in place, while standard error is a terminal.
struct ProgressLine {
  bool shown;
  Clock::time_point last{};
  bool written = false;
  // The first text and a forced one are written at once. Otherwise a call 40 ms after the last
  // written one is dropped and one after 100 ms goes through, which keeps frequent callbacks from
  // flooding the terminal.
  void Show(const std::string& text, bool force = false) {
    if (!shown) return;
    const Clock::time_point now = Clock::now();
    if (!force && written && now - last < kProgressInterval) return;
    last = now;
    written = true;
    // The carriage return goes back to the first column and the escape sequence clears to the end
    // of the line, so a shorter text leaves no tail of a longer one.
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
  }
  // Moves off the progress line so that the next message starts on a line of its own. Nothing is
  // printed when no progress was written, and a second call does nothing.
  void End() {
    if (shown && written) std::fprintf(stderr, "\n");
    written = false;
  }
};

// The format may use only floating-point conversions, at most three, because the arguments are
// passed as doubles. Text beyond 199 characters is cut.
std::string Format(const char* format, double a, double b, double c = 0) {
  char line[200];
  std::snprintf(line, sizeof(line), format, a, b, c);
  return line;
}

bool IsInside(const std::filesystem::path& candidate, const std::filesystem::path& directory) {
  std::error_code error;
  // weakly_canonical resolves links and ".." in the part of the path that exists and accepts a
  // missing rest, which matters because the output usually does not exist yet.
  const std::filesystem::path inner = std::filesystem::weakly_canonical(std::filesystem::absolute(candidate, error), error);
  const std::filesystem::path outer = std::filesystem::weakly_canonical(std::filesystem::absolute(directory, error), error);
  if (error) return false;
  const std::filesystem::path relative = inner.lexically_relative(outer);
  // With the directory /a/rt, the candidate /a/rt/out.exe gives "out.exe" and is inside, while
  // /a/out.exe gives "../out.exe" and is not. The directory itself gives "." and counts as inside.
  // An empty result means that no relative path exists, as between two drives.
  return !relative.empty() && *relative.begin() != "..";
}

// The stub: the given one, or the first default candidate that exists.
bool LocateStub(const PackOptions& options, const std::filesystem::path& program, std::filesystem::path* stub) {
  // A stub named by the user is taken without a look at the disk and never replaced by a default;
  // a wrong path is reported when Pack reads it.
  if (!options.stub.empty()) {
    *stub = options.stub;
    return true;
  }
  const std::vector<std::filesystem::path> candidates = DefaultStubCandidates(program);
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
      *stub = candidate;
      return true;
    }
  }
  std::string message = std::string("no bootstrap stub given and no ") + kStubFileName + " found; looked at:";
  // The candidates contain ".." steps, which are folded away here for reading only; the search
  // above used them as they are.
  for (const std::filesystem::path& candidate : candidates) message += "\n  " + Text(candidate.lexically_normal());
  Fail(message + "\ngive it with --stub FILE (the windows preset builds it: build/windows/bootstrap/" + kStubFileName + ")");
  return false;
}

// The execution level for the setup's manifest, and what to tell the user about it.
std::string ChooseExecutionLevel(ElevationChoice choice, const std::string& installerLevel, std::vector<std::string>* notes) {
  // An installer without a manifest level (empty) and one that says asInvoker are treated alike:
  // neither elevates.
  const bool installerElevates = installerLevel == kRequireAdministrator || installerLevel == kHighestAvailable;
  switch (choice) {
    case ElevationChoice::kRequireAdministrator:
      return kRequireAdministrator;
    case ElevationChoice::kAsInvoker:
      // The level stays as the user chose it; the note only warns of the consequence.
      if (installerElevates) {
        notes->push_back(std::string(kInstallerFileName) + "'s manifest asks for " + installerLevel +
                         ", but --as-invoker keeps the setup from asking: started without administrator rights it "
                         "cannot start the installer (error 740, the requested operation requires elevation)");
      }
      return kAsInvoker;
    case ElevationChoice::kFromInstaller:
      if (installerElevates) {
        notes->push_back(std::string("the setup asks for ") + installerLevel + ", as " + kInstallerFileName +
                         "'s manifest does (--as-invoker keeps it from asking)");
        return installerLevel;
      }
      // Empty, not kAsInvoker: the installer asks for no elevation, so no level is chosen on its
      // behalf.
      return {};
  }
  return {};
}

// Every refusal on standard error, or with a long list the first ones there and all in a file
// beside the output.
void ReportRefusals(const PackOptions& options, const std::vector<std::string>& refusals) {
  std::fprintf(stderr, "quillmar-pack: %s cannot be packed; the bootstrap could not unpack it faithfully (%zu %s):\n",
               Text(options.runtimeDirectory).c_str(), refusals.size(), refusals.size() == 1 ? "entry" : "entries");
  // With 250 refusals, 100 are printed here, the closing line says "150 more", and the file lists
  // all 250. With 100 or fewer no file is written.
  const std::size_t shown = std::min(refusals.size(), kMaxRefusalsShown);
  for (std::size_t i = 0; i < shown; ++i) std::fprintf(stderr, "  %s\n", refusals[i].c_str());
  if (shown == refusals.size()) return;
  std::filesystem::path listPath = options.output;
  listPath += ".refused.txt";
  std::FILE* list = OpenHostFile(listPath, "wb");
  bool written = list != nullptr;
  for (std::size_t i = 0; written && i < refusals.size(); ++i) {
    // fprintf returns a negative number on failure, which also ends the loop through its
    // condition.
    written = std::fprintf(list, "%s\n", refusals[i].c_str()) > 0;
  }
  // Buffered lines may fail to reach the disk until the close, so the list counts as written only
  // after fclose succeeds.
  if (list != nullptr && std::fclose(list) != 0) written = false;
  if (written) {
    std::fprintf(stderr, "  ... and %zu more; all %zu are listed in %s\n", refusals.size() - shown, refusals.size(),
                 Text(listPath).c_str());
  } else {
    // Without a complete list file the remaining refusals follow on standard error, starting where
    // the first loop stopped, so none is lost or repeated.
    for (std::size_t i = shown; i < refusals.size(); ++i) std::fprintf(stderr, "  %s\n", refusals[i].c_str());
  }
}

int Pack(const PackOptions& options, const std::filesystem::path& program) {
  const Clock::time_point start = Clock::now();
  std::string error;

  // Everything that can be refused is checked before the archive is read or compressed.
  std::filesystem::path stubPath;
  std::vector<std::uint8_t> stub;
  // A bare package holds no program, so stubPath and stub stay empty and the stub is neither
  // searched for nor checked.
  if (!options.packageOnly) {
    if (!LocateStub(options, program, &stubPath)) return 1;
    if (!ReadWholeFile(stubPath, &stub, &error)) return Fail("cannot read the stub " + Text(stubPath) + ": " + error);
    if (!CheckBootstrapStub(stub, &error)) return Fail("the stub " + Text(stubPath) + " cannot be used: " + error);
  }
  if (IsInside(options.output, options.runtimeDirectory)) {
    return Fail("the output " + Text(options.output) + " lies inside the runtime directory " +
                Text(options.runtimeDirectory) + ", so it would be packed into the next setup; write it elsewhere");
  }
  EmbedOptions embedOptions;
  if (!options.icon.empty()) {
    std::vector<IconImage> images;
    if (!ReadWholeFile(options.icon, &embedOptions.icon, &error)) return Fail("cannot read the icon " + Text(options.icon) + ": " + error);
    // The parsed images are dropped; parsing only proves the icon usable. The raw bytes in
    // embedOptions.icon are what goes on to the embedding.
    if (!ParseIconFile(embedOptions.icon, &images, &error)) return Fail("the icon " + Text(options.icon) + " cannot be used: " + error);
  }
  // Nothing the packer reads may be one of the names it writes.
  std::filesystem::path partialOutput = options.output;
  // Must be built the same way as in OpenOutputFile, or the check below would guard a name that is
  // not the one written.
  partialOutput += ".partial";
  std::vector<std::filesystem::path> outputs = {options.output, partialOutput};
  // The += works on a temporary path and yields it, so the list gains both the depfile and its
  // ".partial" name while options.depfile stays unchanged.
  if (!options.depfile.empty()) outputs.insert(outputs.end(), {options.depfile, std::filesystem::path(options.depfile) += ".partial"});
  const std::vector<PackInput> inputs = {{"the stub", stubPath}, {"the icon", options.icon}};
  // Has to come before OpenOutputFile, which deletes whatever bears the partial name and so could
  // destroy an input.
  if (!CheckOutputsAreNotInputs(outputs, inputs, &error)) return Fail(error);
  OutputFile output;
  // From here on a partial file exists on disk. A return before FinishOutputFile must call
  // AbandonOutputFile first.
  if (!OpenOutputFile(options.output, &output, &error)) return Fail(error);

  RuntimeTree tree;
  std::vector<std::string> refusals;
  if (!ListRuntimeTree(options.runtimeDirectory, &tree, &refusals)) {
    AbandonOutputFile(&output);
    ReportRefusals(options, refusals);
    return 1;
  }
  // Needs the finished listing, so it cannot join the earlier path checks. It compares the outputs
  // with the entries themselves, beyond the directory test made by IsInside.
  if (!CheckOutputsAreNotInTree({options.output, options.depfile}, tree, &error)) {
    AbandonOutputFile(&output);
    return Fail(error);
  }

  std::vector<std::string> notes;
  HeldTreeFile installerFile;  // read for its manifest, then packed from the same handle
  // Points into tree.entries and is handed on to WriteSetup, so that vector must not be changed or
  // moved from in between.
  const TreeEntry* installerEntry = nullptr;
  if (!options.packageOnly) {
    std::string installerLevel;
    for (const TreeEntry& entry : tree.entries) {
      // Only an exact match of the member name counts. Without one the level stays empty, the
      // pointer stays null, and packing goes on.
      if (entry.memberName != kInstallerFileName) continue;
      std::vector<std::uint8_t> installer;
      installerEntry = &entry;
      if (!ReadTreeEntry(entry, &installer, &installerFile, &error)) {
        AbandonOutputFile(&output);
        return Fail(error);
      }
      installerLevel = ImageExecutionLevel(installer);
    }
    // Must precede the trial embedding, so that the trial sees the same level and version strings
    // as the final write.
    embedOptions.executionLevel = ChooseExecutionLevel(options.elevation, installerLevel, &notes);
    for (const auto& [key, value] : options.versionInfo) embedOptions.versionStrings.emplace_back(key, Utf8ToWide(value));
    // A trial with an empty package: whatever would refuse the stub shows now, not after compressing.
    EmbedResult trial;
    if (!EmbedPackage(stub, {}, embedOptions, &trial, &error)) {
      AbandonOutputFile(&output);
      return Fail(Text(stubPath) + ": " + error);
    }
  }

  ProgressLine progress{!options.quiet && IsTerminal(stderr)};
  PackageStreamSettings settings;
  settings.compression = CompressionSettings{options.best, options.threads};
  settings.openEntry = installerEntry;
  settings.openFile = installerFile.file;
  const Clock::time_point compressStart = Clock::now();
  // The lambda holds references to locals of this function, which is sound because they outlive
  // the WriteSetup call that uses it.
  settings.progress = [&](std::uint64_t done) {
    // The rate is an average since compression began: 50 MB after 2 s shows 25.0 MB/s. The test
    // for a positive time avoids a division by zero on the first call. The last report is forced,
    // so the line ends on the full size even within the 100 ms pause.
    const double seconds = SecondsSince(compressStart);
    progress.Show("packing " + std::to_string(tree.entries.size()) + " entries: " +
                      Format("%.1f of %.1f MB, %.1f MB/s", Megabytes(done), Megabytes(tree.archiveSize),
                             seconds > 0 ? Megabytes(done) / seconds : 0.0),
                  done == tree.archiveSize);
  };
  SetupWritten written;
  const bool packed = WriteSetup(tree, options.packageOnly ? std::vector<std::uint8_t>() : stub, embedOptions, settings,
                                 output.file, &written, &error);
  // Ends the progress line before the result is examined, so that an error message is not appended
  // to it.
  progress.End();
  const double compressSeconds = SecondsSince(compressStart);
  if (!packed) {
    AbandonOutputFile(&output);
    return Fail(error);
  }
  notes.insert(notes.end(), written.notes.begin(), written.notes.end());
  // FinishOutputFile removes the partial file itself when it fails, so no abandon call is needed
  // from here on. A bare package is not marked executable.
  if (!FinishOutputFile(&output, !options.packageOnly, &error)) return Fail(error);
  // Written after the rename, so a depfile describes an output that is complete. If this step
  // fails, the exit code is 1 although the output already has its final name.
  if (!options.depfile.empty() &&
      !WriteDepfile(options.depfile, DepfileText(options.output, options.runtimeDirectory, tree), &error)) {
    return Fail(error);
  }

  if (!options.quiet) {
    for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
    // Whatever is not counted as a file is taken as a directory, so a new kind of tree entry would
    // have to be subtracted here too.
    const std::uint64_t directories = tree.entries.size() - tree.fileCount;
    std::printf("packed %llu files, %llu directories into %s (%llu bytes): raw %.1f MB, packed %.1f MB (%.1f %%), "
                "%s, %.1f s (%.1f MB/s)%s\n",
                static_cast<unsigned long long>(tree.fileCount), static_cast<unsigned long long>(directories),
                Text(options.output).c_str(), static_cast<unsigned long long>(written.fileSize), Megabytes(written.archiveSize),
                Megabytes(written.packageSize),
                written.archiveSize == 0 ? 0.0 : 100.0 * static_cast<double>(written.packageSize) / static_cast<double>(written.archiveSize),
                ZlibStreamCompressorName(settings.compression).c_str(), SecondsSince(start),
                compressSeconds > 0 ? Megabytes(written.archiveSize) / compressSeconds : 0.0,
                embedOptions.executionLevel == kRequireAdministrator ? ", asks for administrator rights"
                : embedOptions.executionLevel == kHighestAvailable ? ", asks for the highest available rights"
                                                                   : "");
  }
  return 0;
}

// The version resource's strings of the exe `image`, as UTF-8.
std::vector<std::pair<std::string, std::string>> SetupVersionStrings(const std::vector<std::uint8_t>& image) {
  std::vector<std::pair<std::string, std::string>> result;
  PeImage pe;
  std::string ignored;
  std::vector<ResourceItem> items;
  // An image that cannot be parsed gives an empty list, not an error, so List simply prints no
  // version lines for it.
  if (!ParsePeImage(image, &pe, &ignored) || !ReadResourceItems(image, pe, &items, &ignored)) return result;
  for (const ResourceItem& item : items) {
    // Resource types carry either a name or a number; a named type is skipped before its id is
    // compared.
    if (!item.type.name.empty() || item.type.id != kResourceTypeVersion) continue;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
    // An unreadable version resource is passed over and the search goes on; the first readable one
    // ends it, so strings of several resources are never mixed.
    if (!ReadVersionStrings(item.data, &strings, &ignored)) continue;
    for (const auto& [key, value] : strings) {
      result.emplace_back(WideToUtf8Text(key), WideToUtf8Text(value));
    }
    break;
  }
  return result;
}

// Reads a setup exe and decodes its package, as the bootstrap would.
bool OpenSetup(const PackOptions& options, std::vector<std::uint8_t>* image, PackageHeader* header,
               std::vector<std::uint8_t>* package, std::vector<std::uint8_t>* archive, bool* adlerMatches) {
  std::string error;
  if (!ReadWholeFile(options.setup, image, &error)) {
    Fail("cannot read " + Text(options.setup) + ": " + error);
    return false;
  }
  // A checksum mismatch is handed back through adlerMatches apart from the other errors, because
  // List still shows such a setup while Extract refuses it.
  if (!FindSetupPackage(*image, package, &error) || !DecodeSetupPackage(*package, header, archive, adlerMatches, &error)) {
    Fail(Text(options.setup) + ": " + error);
    return false;
  }
  return true;
}

int List(const PackOptions& options) {
  std::vector<std::uint8_t> image, package, archive;
  PackageHeader header;
  bool adlerMatches = false;
  if (!OpenSetup(options, &image, &header, &package, &archive, &adlerMatches)) return 1;
  std::vector<ArchiveEntry> entries;
  std::string error;
  // The entries are read completely before anything is printed, so an archive that cannot be
  // listed yields an error and no half report.
  if (!ListArchive(archive, &entries, &error)) return Fail(Text(options.setup) + ": " + error);
  const std::string level = ImageExecutionLevel(image);
  std::printf("%s: package RT_RCDATA 101, %zu bytes\n", Text(options.setup).c_str(), package.size());
  std::printf("  magic QMBK, compressedLength %u, rawLength %u, reserved %u\n", header.compressedLength, header.rawLength,
              header.reserved);
  // The two bytes right behind the package header open the zlib stream. Reading them here depends
  // on OpenSetup having decoded the package first.
  std::printf("  zlib stream: header %02X %02X, Adler-32 %s\n", package[kPackageHeaderSize], package[kPackageHeaderSize + 1],
              adlerMatches ? "matches" : "DOES NOT MATCH");
  std::printf("  manifest execution level: %s\n", level.empty() ? "(none)" : level.c_str());
  for (const auto& [key, value] : SetupVersionStrings(image)) {
    std::printf("  version %s: %s\n", key.c_str(), value.c_str());
  }
  std::uint64_t files = 0, directories = 0, bytes = 0;
  for (const ArchiveEntry& entry : entries) {
    if (entry.typeflag == '5') ++directories;
    // Tar marks a regular file with '0' or, in the older form, with a zero byte, and a directory
    // with '5'. Other types enter neither count and are shown as "other" below.
    if (entry.typeflag == '0' || entry.typeflag == '\0') {
      ++files;
      bytes += entry.size;
    }
  }
  std::printf("  %llu files, %llu directories, %llu bytes of file data\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(directories), static_cast<unsigned long long>(bytes));
  for (const ArchiveEntry& entry : entries) {
    const char* kind = entry.typeflag == '5' ? "dir " : entry.typeflag == '0' || entry.typeflag == '\0' ? "file" : "other";
    std::printf("%s %12u  %s\n", kind, entry.size, entry.memberName.c_str());
  }
  // A wrong checksum still gives the whole listing, but the exit code lets a script notice it.
  return adlerMatches ? 0 : 1;
}

int Extract(const PackOptions& options) {
  std::error_code status;
  const std::filesystem::path directory = options.extractDirectory;
  // A path that does not exist yet passes, and an existing one must be an empty directory. The
  // cleanup after a failed extraction depends on this: it deletes everything in the directory,
  // which must not include files that were there before.
  if (std::filesystem::exists(directory, status) &&
      (!std::filesystem::is_directory(directory, status) || !std::filesystem::is_empty(directory, status))) {
    return Fail("cannot extract into " + Text(directory) + ": it is not a new or empty directory");
  }
  std::vector<std::uint8_t> image, package, archive;
  PackageHeader header;
  bool adlerMatches = false;
  if (!OpenSetup(options, &image, &header, &package, &archive, &adlerMatches)) return 1;
  // Tested before the directory is created, so a damaged setup leaves no trace on disk.
  if (!adlerMatches) return Fail(Text(options.setup) + ": the zlib stream's Adler-32 does not match its data");
  std::filesystem::create_directories(directory, status);
  if (status) return Fail("cannot create " + Text(directory) + ": " + status.message());
  const std::filesystem::path absolute = std::filesystem::absolute(directory, status);
  std::atomic<std::int32_t> progress{5};
  if (!ExtractTar(archive.data(), archive.size(), absolute.u16string(), &progress)) {
    // The paths are collected first and deleted afterwards, because removing entries during the
    // iteration could upset the iterator. The directory itself stays, even when it was created by
    // this run.
    std::vector<std::filesystem::path> made;
    std::error_code listing;
    for (std::filesystem::directory_iterator it(directory, listing), end; !listing && it != end; it.increment(listing)) {
      made.push_back(it->path());
    }
    for (const std::filesystem::path& path : made) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    return Fail(Text(options.setup) + ": the bootstrap's extractor refused the archive (a member name it does not "
                "unpack, or a file it could not write); nothing was left in " + Text(directory));
  }
  if (!options.quiet) std::printf("extracted %s into %s\n", Text(options.setup).c_str(), Text(directory).c_str());
  return 0;
}

}  // namespace

std::vector<std::filesystem::path> DefaultStubCandidates(const std::filesystem::path& program) {
  const std::filesystem::path directory = program.parent_path();
  // The order is the search order of LocateStub. For /opt/bin/quillmar-pack it is /opt/bin itself,
  // then /opt/share/quillmar, then /windows/bootstrap, two levels above the program's directory. A
  // program path without a directory makes the candidates relative to the current directory.
  return {directory / kStubFileName, directory / ".." / "share" / "quillmar" / kStubFileName,
          directory / ".." / ".." / "windows" / "bootstrap" / kStubFileName};
}

int RunPackCommand(const std::vector<std::filesystem::path>& arguments) {
  PackOptions options;
  std::string error;
  // A wrong command line ends with 2, which keeps it apart from the 1 that Fail returns for work
  // that failed.
  if (!ParsePackOptions(arguments, &options, &error)) {
    std::fprintf(stderr, "quillmar-pack: %s\n%sTry 'quillmar-pack --help' for more.\n", error.c_str(), PackUsageText().c_str());
    return 2;
  }
  switch (options.mode) {
    case PackMode::kHelp:
      std::fputs(PackHelpText().c_str(), stdout);
      return 0;
    case PackMode::kVersion:
      std::printf("quillmar-pack %s\n", QUILLMAR_VERSION_STRING);
      return 0;
    case PackMode::kList:
      return List(options);
    case PackMode::kExtract:
      return Extract(options);
    case PackMode::kPack:
      break;
  }
  // The program's own path is needed only to find a default stub, so an empty one is acceptable.
  return Pack(options, arguments.empty() ? std::filesystem::path() : arguments[0]);
}

}  // namespace quillmar
