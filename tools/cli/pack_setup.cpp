#include "tools/cli/pack_setup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/text_conversion.h"
#include "tools/host/host_io.h"
#include "tools/pe/icon_file.h"
#include "tools/pe/installer_image.h"
#include "tools/pe/manifest_execution_level.h"
#include "tools/tree/name_display.h"
#include "tools/pack/output_file.h"
#include "tools/tree/depfile.h"
#include "tools/tree/input_identity.h"
#include "tools/cli/publisher_options.h"
#include "tools/tree/runtime_tree.h"
#include "tools/pack/setup_writer.h"
#include "tools/pe/stub_embedding.h"
#include "tools/host/tree_file.h"
#include "tools/pack/zlib_stream.h"

namespace quillmar {
namespace {

constexpr char kStubFileName[] = "quillmar-bootstrap.exe";
constexpr std::size_t kMaxRefusalsShown = 100;  // on standard error; all go to a file beside the output
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

using Clock = std::chrono::steady_clock;

// A path for a message, control characters and invalid bytes escaped.
std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return DisplayPath(std::string(text.begin(), text.end()));
}

double Megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int Fail(const std::string& message) {
  std::fprintf(stderr, "quillmar-pack: %s\n", message.c_str());
  return 1;
}

// One line on standard error, rewritten in place, while standard error is a terminal.
struct ProgressLine {
  bool shown;
  Clock::time_point last{};
  bool written = false;
  void Show(const std::string& text, bool force = false) {
    if (!shown) return;
    const Clock::time_point now = Clock::now();
    if (!force && written && now - last < kProgressInterval) return;
    last = now;
    written = true;
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
  }
  void End() {
    if (shown && written) std::fprintf(stderr, "\n");
    written = false;
  }
};

std::string Format(const char* format, double a, double b, double c = 0) {
  char line[200];
  std::snprintf(line, sizeof(line), format, a, b, c);
  return line;
}

bool IsInside(const std::filesystem::path& candidate, const std::filesystem::path& directory) {
  std::error_code error;
  const std::filesystem::path inner = std::filesystem::weakly_canonical(std::filesystem::absolute(candidate, error), error);
  const std::filesystem::path outer = std::filesystem::weakly_canonical(std::filesystem::absolute(directory, error), error);
  if (error) return false;
  const std::filesystem::path relative = inner.lexically_relative(outer);
  return !relative.empty() && *relative.begin() != "..";
}

// The stub: the given one, or the first default candidate that exists.
bool LocateStub(const PackOptions& options, const std::filesystem::path& program, std::filesystem::path* stub) {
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
  for (const std::filesystem::path& candidate : candidates) message += "\n  " + Text(candidate.lexically_normal());
  Fail(message + "\ngive it with --stub FILE (the windows preset builds it: build/windows/bootstrap/" + kStubFileName + ")");
  return false;
}

// The execution level for the setup's manifest, and what to tell the user about it: a note, or
// a warning when the setup will not be able to start the installer.
std::string ChooseExecutionLevel(ElevationChoice choice, const std::string& installerLevel, std::vector<std::string>* notes,
                                 std::vector<std::string>* warnings) {
  const bool installerElevates = installerLevel == kRequireAdministrator || installerLevel == kHighestAvailable;
  switch (choice) {
    case ElevationChoice::kRequireAdministrator:
      return kRequireAdministrator;
    case ElevationChoice::kAsInvoker:
      if (installerElevates) {
        warnings->push_back(std::string(kInstallerFileName) + "'s manifest asks for " + installerLevel +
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
      return {};
  }
  return {};
}

std::filesystem::path RefusalListPath(const PackOptions& options) {
  std::filesystem::path path = options.output;
  path += ".refused.txt";
  return path;
}

// The refusals on standard error (with a long list only the first ones) and all of them in a
// file beside the output, OUT.refused.txt.
void ReportRefusals(const PackOptions& options, const std::vector<std::string>& refusals) {
  std::fprintf(stderr, "quillmar-pack: %s cannot be packed; the bootstrap could not unpack it faithfully (%zu %s):\n",
               Text(options.runtimeDirectory).c_str(), refusals.size(), refusals.size() == 1 ? "entry" : "entries");
  const std::size_t shown = std::min(refusals.size(), kMaxRefusalsShown);
  for (std::size_t i = 0; i < shown; ++i) std::fprintf(stderr, "  %s\n", refusals[i].c_str());
  const std::filesystem::path listPath = RefusalListPath(options);
  std::FILE* list = OpenHostFile(listPath, "wb");
  bool written = list != nullptr;
  for (std::size_t i = 0; written && i < refusals.size(); ++i) {
    written = std::fprintf(list, "%s\n", refusals[i].c_str()) > 0;
  }
  if (list != nullptr && std::fclose(list) != 0) written = false;
  std::error_code ignored;
  if (!written) std::filesystem::remove(listPath, ignored);
  if (written && shown < refusals.size()) {
    std::fprintf(stderr, "  ... and %zu more; all %zu are listed in %s\n", refusals.size() - shown, refusals.size(),
                 Text(listPath).c_str());
  } else if (written) {
    std::fprintf(stderr, "  (the list is also in %s)\n", Text(listPath).c_str());
  } else {
    for (std::size_t i = shown; i < refusals.size(); ++i) std::fprintf(stderr, "  %s\n", refusals[i].c_str());
  }
}

}  // namespace

namespace {

// What one pack command gathers on its way, step by step.
struct PackRun {
  std::filesystem::path stubPath;     // the stub copied (none with --package-only)
  std::vector<std::uint8_t> stub;     // its bytes
  EmbedOptions embedOptions;          // what goes into the copy besides the package
  RuntimeTree tree;                   // the runtime tree as listed
  std::string installerLevel;         // the execution level the installer's own manifest asks for
  HeldTreeFile installerFile;         // the installer, read for its checks, then packed from this handle
  const TreeEntry* installerEntry = nullptr;  // its entry in `tree`
  std::vector<std::string> notes;     // printed after packing unless --quiet
  std::vector<std::string> warnings;  // printed after packing, also with --quiet
};

// Everything that can be refused before the tree is listed: the runtime directory, the stub, an
// output inside the tree, the icon, and an output that is one of the inputs. A message and false
// when one is refused.
bool CheckInputs(const PackOptions& options, const std::filesystem::path& program, PackRun* run, std::string* error) {
  std::error_code status;
  const std::filesystem::file_status runtimeStatus = std::filesystem::status(options.runtimeDirectory, status);
  if (!std::filesystem::is_directory(runtimeStatus)) {
    *error = "the runtime directory " + Text(options.runtimeDirectory) +
             (std::filesystem::exists(runtimeStatus) ? " is not a directory" : " does not exist") +
             "; give the directory that holds " + kInstallerFileName + " and everything it needs";
    return false;
  }
  if (!options.packageOnly) {
    if (!LocateStub(options, program, &run->stubPath)) return false;
    if (!ReadWholeFile(run->stubPath, &run->stub, error)) {
      *error = "cannot read the stub " + Text(run->stubPath) + ": " + *error;
      return false;
    }
    if (!CheckBootstrapStub(run->stub, error)) {
      *error = "the stub " + Text(run->stubPath) + " cannot be used: " + *error;
      return false;
    }
  }
  // Nothing is written into the tree: what is written there would be packed into the next
  // setup (and a depfile there would be refused as an output the tree holds from then on).
  for (const auto& [role, path] : {std::pair<const char*, std::filesystem::path>{"the output", options.output},
                                   {"the depfile", options.depfile}}) {
    std::filesystem::path partial = path;
    partial += ".partial";
    if (!path.empty() && (IsInside(path, options.runtimeDirectory) || IsInside(partial, options.runtimeDirectory))) {
      *error = std::string(role) + " " + Text(path) + " lies inside the runtime directory " + Text(options.runtimeDirectory) +
               ", so it would be packed into the next setup; write it elsewhere";
      return false;
    }
  }
  if (!options.icon.empty()) {
    std::vector<IconImage> images;
    if (!ReadWholeFile(options.icon, &run->embedOptions.icon, error)) {
      *error = "cannot read the icon " + Text(options.icon) + ": " + *error;
      return false;
    }
    if (!ParseIconFile(run->embedOptions.icon, &images, error)) {
      *error = "the icon " + Text(options.icon) + " cannot be used: " + *error;
      return false;
    }
  }
  // Nothing the packer reads may be one of the names it writes.
  std::filesystem::path partialOutput = options.output;
  partialOutput += ".partial";
  std::vector<std::filesystem::path> outputs = {options.output, partialOutput};
  if (!options.depfile.empty()) outputs.insert(outputs.end(), {options.depfile, std::filesystem::path(options.depfile) += ".partial"});
  std::vector<PackInput> inputs = {{"the stub", run->stubPath}, {"the icon", options.icon}};
  for (const auto& [language, file] : options.texts) inputs.push_back({"a texts file", file});
  inputs.push_back({"the theme file", options.theme});
  return CheckOutputsAreNotInputs(outputs, inputs, error);
}

// The installer at the tree's root: read once (and held open, so the same file is packed), a
// program the bootstrap can start, and the execution level its manifest asks for.
bool CheckInstaller(PackRun* run, std::string* error) {
  for (const TreeEntry& entry : run->tree.entries) {
    if (entry.memberName != kInstallerFileName) continue;
    std::vector<std::uint8_t> installer;
    run->installerEntry = &entry;
    if (!ReadTreeEntry(entry, &installer, &run->installerFile, error)) return false;
    const std::string refusal = InstallerImageRefusal(installer);
    if (!refusal.empty()) {
      *error = Text(entry.source) + " cannot be the installer: " + refusal + ". Put the installer program itself " +
               "(an x64 or x86 .exe) at the root of the runtime directory under the name " + kInstallerFileName;
      return false;
    }
    run->installerLevel = ImageExecutionLevel(installer);
  }
  return true;
}

// The stub's execution level and the publisher's resources, tried on the stub with an empty
// package: whatever would refuse the stub shows now, not after compressing.
bool PrepareEmbedding(const PackOptions& options, PackRun* run, std::string* error) {
  run->embedOptions.executionLevel = ChooseExecutionLevel(options.elevation, run->installerLevel, &run->notes, &run->warnings);
  if (!ApplyPublisherOptions(options, &run->embedOptions, error)) return false;
  EmbedResult trial;
  if (!EmbedPackage(run->stub, {}, run->embedOptions, &trial, error)) {
    *error = Text(run->stubPath) + ": " + *error;
    return false;
  }
  return true;
}

// The one-line summary on standard output.
void PrintSummary(const PackOptions& options, const PackRun& run, const PackageStreamSettings& settings,
                  const SetupWritten& written, double seconds, double compressSeconds) {
  const std::uint64_t directories = run.tree.entries.size() - run.tree.fileCount;
  const std::string& level = run.embedOptions.executionLevel;
  const std::uint64_t links = run.tree.linkCount;
  const std::string identical =
      links == 0 ? "" : ", " + std::to_string(links) + (links == 1 ? " identical file" : " identical files") + " stored once";
  std::printf("packed %llu files, %llu directories into %s (%llu bytes): raw %.1f MB, packed %.1f MB (%.1f %%), "
              "%s, %.1f s (%.1f MB/s)%s%s\n",
              static_cast<unsigned long long>(run.tree.fileCount), static_cast<unsigned long long>(directories),
              Text(options.output).c_str(), static_cast<unsigned long long>(written.fileSize), Megabytes(written.archiveSize),
              Megabytes(written.packageSize),
              written.archiveSize == 0 ? 0.0 : 100.0 * static_cast<double>(written.packageSize) / static_cast<double>(written.archiveSize),
              ZlibStreamCompressorName(settings.compression).c_str(), seconds,
              compressSeconds > 0 ? Megabytes(written.archiveSize) / compressSeconds : 0.0, identical.c_str(),
              level == kRequireAdministrator ? ", asks for administrator rights"
              : level == kHighestAvailable   ? ", asks for the highest available rights"
                                             : "");
}

}  // namespace

int PackSetup(const PackOptions& options, const std::filesystem::path& program) {
  const Clock::time_point start = Clock::now();
  std::string error;
  PackRun run;

  // Everything that can be refused is checked before the archive is read or compressed.
  if (!CheckInputs(options, program, &run, &error)) return error.empty() ? 1 : Fail(error);
  OutputFile output;
  if (!OpenOutputFile(options.output, &output, &error)) return Fail(error);
  if (!options.depfile.empty() && !MakeParentDirectories(options.depfile, &output.madeDirectories, &error)) {
    AbandonOutputFile(&output);
    return Fail("cannot write the depfile " + Text(options.depfile) + ": " + error);
  }
  std::vector<std::string> refusals;
  if (!ListRuntimeTree(options.runtimeDirectory, &run.tree, &refusals,
                       options.followLinks ? LinkTreatment::kFollow : LinkTreatment::kRefuse)) {
    // The list of refusals goes beside the output first, so the directory made for it stays.
    ReportRefusals(options, refusals);
    AbandonOutputFile(&output);
    return 1;
  }
  if (!CheckOutputsAreNotInTree({options.output, output.partial, options.depfile}, run.tree, &error) ||
      !CheckInstaller(&run, &error) ||
      (!options.packageOnly && !PrepareEmbedding(options, &run, &error))) {
    AbandonOutputFile(&output);
    return Fail(error);
  }

  ProgressLine progress{!options.quiet && IsTerminal(stderr)};
  PackageStreamSettings settings;
  settings.compression = CompressionSettings{options.best, options.threads, options.compression};
  settings.openEntry = run.installerEntry;
  settings.openFile = run.installerFile.file;
  const Clock::time_point compressStart = Clock::now();
  settings.progress = [&](std::uint64_t done) {
    const double seconds = SecondsSince(compressStart);
    progress.Show("packing " + std::to_string(run.tree.entries.size()) + " entries: " +
                      Format("%.1f of %.1f MB, %.1f MB/s", Megabytes(done), Megabytes(run.tree.archiveSize),
                             seconds > 0 ? Megabytes(done) / seconds : 0.0),
                  done == run.tree.archiveSize);
  };
  SetupWritten written;
  const bool packed = WriteSetup(run.tree, options.packageOnly ? std::vector<std::uint8_t>() : run.stub, run.embedOptions,
                                 settings, output.file, &written, &error);
  progress.End();
  const double compressSeconds = SecondsSince(compressStart);
  if (!packed) {
    AbandonOutputFile(&output);
    return Fail(error);
  }
  run.notes.insert(run.notes.end(), written.notes.begin(), written.notes.end());
  if (!FinishOutputFile(&output, !options.packageOnly, &error)) return Fail(error);
  if (!options.depfile.empty() &&
      !WriteDepfile(options.depfile, DepfileText(options.output, options.runtimeDirectory, run.tree), &error)) {
    return Fail(error);
  }
  // A list of refusals from an earlier run no longer tells the truth about this output.
  std::error_code ignored;
  std::filesystem::remove(RefusalListPath(options), ignored);

  // Warnings go to standard error even with --quiet: they say the setup may not work.
  for (const std::string& warning : run.warnings) std::fprintf(stderr, "quillmar-pack: warning: %s\n", warning.c_str());
  if (!options.quiet) {
    for (const std::string& note : run.notes) std::printf("note: %s\n", note.c_str());
    PrintSummary(options, run, settings, written, SecondsSince(start), compressSeconds);
  }
  return 0;
}

std::vector<std::filesystem::path> DefaultStubCandidates(const std::filesystem::path& program) {
  const std::filesystem::path directory = program.parent_path();
  return {directory / kStubFileName, directory / ".." / "share" / "quillmar" / kStubFileName,
          directory / ".." / ".." / "windows" / "bootstrap" / kStubFileName};
}

}  // namespace quillmar
