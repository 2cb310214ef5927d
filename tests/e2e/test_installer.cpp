// Test-side stand-in for an installer. It records what it was given and exits with a chosen code:
//   QUILLMAR_TEST_REPORT     file that receives the record (UTF-8): "cmdline <raw command line>",
//                            "cwd <current directory>", "splash <0|1>" (a splash window existed at
//                            its start; always 0 on the host), "access <who may enter the current
//                            directory>" and "parent_access <the same for its parent>",
//                            "env <NAME> <value>" for each of QUILLMAR_SETUP_PATH and
//                            QUILLMAR_CALLER_DIRECTORY that is set, then
//                            "file <path> <size> <hash>"
//                            for every file under the directory of the program, path relative with '/'
//   QUILLMAR_TEST_EXIT_CODE  the exit code (decimal, unsigned 32-bit), default 0
//   QUILLMAR_TEST_SLEEP_MS   sleep this long before exiting
//   QUILLMAR_TEST_WAIT_FOR   wait until this file exists (at most two minutes) before exiting
//   QUILLMAR_TEST_DONE       file written (empty) right before exiting
//   QUILLMAR_TEST_STARTED    file written (empty) once the record is written
//   QUILLMAR_TEST_PEERS      files separated by '|' (the STARTED files of installers run at the
//                            same time): wait until all exist (at most two minutes), then append
//                            "peers_started <0|1>" to the record
//   QUILLMAR_TEST_CHDIR      after the record, make this directory the current one (as an
//                            installer that changes its directory does)
//   QUILLMAR_TEST_TRY_RENAME when "1", try to move the program's directory away (and back), as an
//                            attacker who wants to put a link in its place would, and append
//                            "renamed <0|1>" to the record; needs QUILLMAR_TEST_CHDIR
//   QUILLMAR_TEST_READONLY   make this file (relative to the program's directory) read-only
//   QUILLMAR_TEST_TERMINATE  when "1", end by being terminated instead of returning
//   QUILLMAR_TEST_SPLASH_EXIT_CODE  exit with this code instead when the splash still existed
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/installer_probe.h"

namespace {

// "<size> <hash>" of a file's content; the hash is FNV-1a of 64 bits, enough to tell any two
// test files apart.
std::string SizeAndHash(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t hash = 14695981039346656037ull;
  std::uint64_t size = 0;
  char chunk[65536];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
    size += static_cast<std::uint64_t>(in.gcount());
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      hash ^= static_cast<unsigned char>(chunk[i]);
      hash *= 1099511628211ull;
    }
  }
  return std::to_string(size) + " " + std::to_string(hash);
}

std::string PathText(const std::filesystem::path& path) {
  std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

int main(int, char** argv) {
  std::string record = "cmdline " + quillmar::RawCommandLineUtf8() + "\n";
  record += "cwd " + PathText(std::filesystem::current_path()) + "\n";
  bool splash = quillmar::SplashWindowExists();
  record += std::string("splash ") + (splash ? "1" : "0") + "\n";
  record += "access " + quillmar::DirectoryAccess(std::filesystem::current_path()) + "\n";
  record += "parent_access " + quillmar::DirectoryAccess(std::filesystem::current_path().parent_path()) + "\n";
  for (const char* name : {"QUILLMAR_SETUP_PATH", "QUILLMAR_CALLER_DIRECTORY"}) {
    std::string value;
    if (quillmar::EnvironmentUtf8(name, &value)) record += std::string("env ") + name + " " + value + "\n";
  }
  std::filesystem::path self = quillmar::OwnExecutablePath(argv[0]);
  std::vector<std::string> files;
  quillmar::VisitFiles(self.parent_path(), [&](const std::string& relative, const std::filesystem::path& file) {
    files.push_back("file " + relative + " " + SizeAndHash(file) + "\n");
  });
  std::sort(files.begin(), files.end());
  for (const std::string& line : files) record += line;
  if (const char* reportPath = std::getenv("QUILLMAR_TEST_REPORT")) {
    std::ofstream out(std::filesystem::u8path(reportPath), std::ios::binary);
    out << record;
  }
  if (const char* directory = std::getenv("QUILLMAR_TEST_CHDIR")) {
    std::filesystem::current_path(std::filesystem::u8path(directory));
  }
  const char* tryRename = std::getenv("QUILLMAR_TEST_TRY_RENAME");
  if (tryRename != nullptr && std::string(tryRename) == "1") {
    std::filesystem::path tree = self.parent_path();
    std::filesystem::path moved = tree.string() + "-moved";
    std::error_code failed;
    std::filesystem::rename(tree, moved, failed);
    bool renamed = !failed;
    if (renamed) std::filesystem::rename(moved, tree, failed);
    if (const char* reportPath = std::getenv("QUILLMAR_TEST_REPORT")) {
      std::ofstream(std::filesystem::u8path(reportPath), std::ios::binary | std::ios::app)
          << "renamed " << (renamed ? "1" : "0") << "\n";
    }
  }
  if (const char* started = std::getenv("QUILLMAR_TEST_STARTED")) std::ofstream(std::filesystem::u8path(started)) << "";
  if (const char* peers = std::getenv("QUILLMAR_TEST_PEERS")) {
    std::vector<std::filesystem::path> files;
    for (std::string rest = peers; !rest.empty();) {
      const size_t bar = rest.find('|');
      files.push_back(std::filesystem::u8path(rest.substr(0, bar)));
      rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
    }
    auto allThere = [&files] {
      return std::all_of(files.begin(), files.end(), [](const std::filesystem::path& file) { return std::filesystem::exists(file); });
    };
    bool seen = allThere();
    for (int i = 0; i < 12000 && !seen; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = allThere();
    }
    if (const char* reportPath = std::getenv("QUILLMAR_TEST_REPORT")) {
      std::ofstream(std::filesystem::u8path(reportPath), std::ios::binary | std::ios::app)
          << "peers_started " << (seen ? "1" : "0") << "\n";
    }
  }
  if (const char* sleepMs = std::getenv("QUILLMAR_TEST_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::strtoul(sleepMs, nullptr, 10)));
  }
  if (const char* readOnly = std::getenv("QUILLMAR_TEST_READONLY")) {
    std::filesystem::permissions(self.parent_path() / std::filesystem::u8path(readOnly), std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  if (const char* release = std::getenv("QUILLMAR_TEST_WAIT_FOR")) {
    for (int i = 0; i < 12000 && !std::filesystem::exists(std::filesystem::u8path(release)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (const char* done = std::getenv("QUILLMAR_TEST_DONE")) std::ofstream(std::filesystem::u8path(done)) << "";
  const char* code = std::getenv("QUILLMAR_TEST_EXIT_CODE");
  unsigned exitCode = static_cast<unsigned>(code != nullptr ? std::strtoul(code, nullptr, 10) : 0);
  const char* splashCode = std::getenv("QUILLMAR_TEST_SPLASH_EXIT_CODE");
  if (splash && splashCode != nullptr) exitCode = static_cast<unsigned>(std::strtoul(splashCode, nullptr, 10));
  const char* terminate = std::getenv("QUILLMAR_TEST_TERMINATE");
  if (terminate != nullptr && std::string(terminate) == "1") quillmar::EndAbruptly(exitCode);
  return static_cast<int>(exitCode);
}
