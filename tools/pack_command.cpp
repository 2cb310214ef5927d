#include "tools/pack_command.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tools/package_builder.h"
#include "tools/runtime_tree.h"
#include "tools/stub_embedding.h"
#include "tools/zlib_stream.h"

namespace quillmar {
namespace {

constexpr char kStubFileName[] = "quillmar-bootstrap.exe";
constexpr std::uint64_t kProgressThreshold = 16u << 20;  // trees smaller than this pack without progress lines
constexpr std::size_t kMaxRefusalsShown = 50;

using Clock = std::chrono::steady_clock;

struct PackRequest {
  std::filesystem::path runtimeDirectory;
  std::filesystem::path output;
  std::filesystem::path stub;  // empty: the stub beside the packer
  bool packageOnly = false;    // write the package bytes, not an exe
  bool requireAdministrator = false;
};

std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

double Mebibytes(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void PrintUsage(std::FILE* stream) {
  std::fprintf(stream,
               "usage: quillmar-pack RUNTIME_DIR -o OUT.exe [--stub STUB.exe] [--require-admin]\n"
               "       quillmar-pack RUNTIME_DIR --package-only OUT.bin\n"
               "Packs RUNTIME_DIR, which must hold %s at its root, into a copy of the bootstrap\n"
               "stub (default: %s beside this program) as its package resource.\n"
               "  -o OUT.exe            the packed exe to write\n"
               "  --stub STUB.exe       the bootstrap stub to copy\n"
               "  --require-admin       make the exe ask for elevation (manifest requireAdministrator)\n"
               "  --package-only OUT.bin  write only the package (header and zlib stream)\n",
               kInstallerFileName, kStubFileName);
}

std::optional<PackRequest> ParseArguments(const std::vector<std::filesystem::path>& arguments) {
  PackRequest request;
  bool haveDirectory = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string argument = Text(arguments[i]);
    const bool hasValue = i + 1 < arguments.size();
    if ((argument == "-o" || argument == "--output") && hasValue) {
      request.output = arguments[++i];
    } else if (argument == "--package-only" && hasValue) {
      request.output = arguments[++i];
      request.packageOnly = true;
    } else if (argument == "--stub" && hasValue) {
      request.stub = arguments[++i];
    } else if (argument == "--require-admin") {
      request.requireAdministrator = true;
    } else if (argument == "-h" || argument == "--help") {
      return std::nullopt;
    } else if (!argument.empty() && argument[0] == '-') {
      std::fprintf(stderr, "quillmar-pack: unknown option or missing value: %s\n", argument.c_str());
      return std::nullopt;
    } else if (!haveDirectory) {
      request.runtimeDirectory = arguments[i];
      haveDirectory = true;
    } else {
      std::fprintf(stderr, "quillmar-pack: more than one runtime directory given: %s\n", argument.c_str());
      return std::nullopt;
    }
  }
  if (!haveDirectory || request.output.empty()) return std::nullopt;
  if (request.packageOnly && (request.requireAdministrator || !request.stub.empty())) {
    std::fprintf(stderr, "quillmar-pack: --stub and --require-admin make no sense with --package-only\n");
    return std::nullopt;
  }
  if (request.stub.empty() && !request.packageOnly) {
    request.stub = arguments[0].parent_path() / kStubFileName;
  }
  return request;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// Writes next to the target first and renames at the end, so a failed run leaves no output
// that looks finished.
bool WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  std::filesystem::path temporary = path;
  temporary += ".partial";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file) file.close();
    if (!file) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      *error = "cannot write " + Text(temporary);
      return false;
    }
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, path, renameError);
  if (renameError) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    *error = "cannot rename " + Text(temporary) + " to " + Text(path) + ": " + renameError.message();
    return false;
  }
  return true;
}

// Prints a line every tenth of the way while the files are read.
struct ReadProgress {
  std::uint64_t total;
  int lastTenth = 0;
  void operator()(std::uint64_t done) {
    if (total < kProgressThreshold) return;
    const int tenth = static_cast<int>(done * 10 / total);
    if (tenth <= lastTenth) return;
    lastTenth = tenth;
    std::printf("reading files: %3d %% (%.1f of %.1f MiB)\n", tenth * 10, Mebibytes(done), Mebibytes(total));
    std::fflush(stdout);
  }
};

// Compresses on this thread while a second one prints the time taken so far every few seconds.
bool CompressWithProgress(const std::vector<std::uint8_t>& archive, std::vector<std::uint8_t>* stream, std::string* error) {
  const bool report = archive.size() >= kProgressThreshold;
  if (report) {
    std::printf("compressing %.1f MiB with %s ...\n", Mebibytes(archive.size()), ZlibStreamCompressorName().c_str());
    std::fflush(stdout);
  }
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread ticker;
  const Clock::time_point start = Clock::now();
  if (report) {
    ticker = std::thread([&] {
      std::unique_lock<std::mutex> lock(mutex);
      while (!finished.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) {
        std::printf("compressing: %.0f s\n", SecondsSince(start));
        std::fflush(stdout);
      }
    });
  }
  const bool ok = CompressZlibStream(archive.data(), archive.size(), stream, error);
  if (report) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    finished.notify_one();
    ticker.join();
  }
  return ok;
}

int Pack(const PackRequest& request) {
  const Clock::time_point start = Clock::now();
  std::vector<std::uint8_t> stub;
  if (!request.packageOnly && !ReadWholeFile(request.stub, &stub)) {
    std::fprintf(stderr, "quillmar-pack: cannot read the stub %s (give it with --stub)\n", Text(request.stub).c_str());
    return 1;
  }

  RuntimeTree tree;
  std::vector<std::string> refusals;
  if (!ListRuntimeTree(request.runtimeDirectory, &tree, &refusals)) {
    std::fprintf(stderr, "quillmar-pack: %s cannot be packed; the bootstrap could not unpack it faithfully:\n",
                 Text(request.runtimeDirectory).c_str());
    for (std::size_t i = 0; i < refusals.size() && i < kMaxRefusalsShown; ++i) {
      std::fprintf(stderr, "  %s\n", refusals[i].c_str());
    }
    if (refusals.size() > kMaxRefusalsShown) std::fprintf(stderr, "  ... and %zu more\n", refusals.size() - kMaxRefusalsShown);
    return 1;
  }

  std::string error;
  std::vector<std::uint8_t> archive;
  if (!BuildArchive(tree, &archive, ReadProgress{tree.fileBytes}, &error)) {
    std::fprintf(stderr, "quillmar-pack: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::uint8_t> stream;
  if (!CompressWithProgress(archive, &stream, &error)) {
    std::fprintf(stderr, "quillmar-pack: %s\n", error.c_str());
    return 1;
  }
  if (stream.size() > 0xFFFFFFFFull - 16) {
    std::fprintf(stderr, "quillmar-pack: the compressed package would be 4 GiB or more\n");
    return 1;
  }
  const std::vector<std::uint8_t> package = BuildPackage(stream, static_cast<std::uint32_t>(archive.size()));
  std::vector<std::uint8_t> output;
  if (request.packageOnly) {
    output = package;
  } else {
    EmbedResult embedded;
    if (!EmbedPackage(stub, package, EmbedOptions{request.requireAdministrator}, &embedded, &error)) {
      std::fprintf(stderr, "quillmar-pack: %s: %s\n", Text(request.stub).c_str(), error.c_str());
      return 1;
    }
    for (const std::string& note : embedded.notes) std::printf("note: %s\n", note.c_str());
    output = std::move(embedded.image);
  }
  if (!WriteWholeFile(request.output, output, &error)) {
    std::fprintf(stderr, "quillmar-pack: %s\n", error.c_str());
    return 1;
  }

  const std::uint64_t directories = tree.entries.size() - tree.fileCount;
  std::printf("packed %llu files, %llu directories: raw %.1f MiB, packed %.1f MiB (%.1f %%), %s, %.1f s\n",
              static_cast<unsigned long long>(tree.fileCount), static_cast<unsigned long long>(directories),
              Mebibytes(archive.size()), Mebibytes(package.size()),
              archive.empty() ? 0.0 : 100.0 * static_cast<double>(package.size()) / static_cast<double>(archive.size()),
              ZlibStreamCompressorName().c_str(), SecondsSince(start));
  std::printf("wrote %s (%llu bytes)%s\n", Text(request.output).c_str(), static_cast<unsigned long long>(output.size()),
              request.requireAdministrator ? ", requires administrator rights" : "");
  return 0;
}

}  // namespace

int RunPackCommand(const std::vector<std::filesystem::path>& arguments) {
  const std::optional<PackRequest> request = ParseArguments(arguments);
  if (!request) {
    PrintUsage(stderr);
    return 2;
  }
  return Pack(*request);
}

}  // namespace quillmar
