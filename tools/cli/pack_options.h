// The packer's command line, read into a plain record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "package/package_format.h"

namespace quillmar {

enum class PackMode {
  kPack,     // RUNTIME_DIR -o OUT.exe, or --package-only OUT.bin
  kList,     // --list SETUP.exe
  kExtract,  // --extract SETUP.exe DIR
  kVerify,   // --verify SETUP.exe
  kHelp,     // -h, --help
  kVersion,  // --version
};

// Which execution level the setup's manifest asks for.
enum class ElevationChoice {
  kFromInstaller,         // what QuillmarInstaller.exe's own manifest asks for (default)
  kRequireAdministrator,  // --require-admin
  kAsInvoker,             // --as-invoker
};

struct PackOptions {
  PackMode mode = PackMode::kPack;
  std::filesystem::path runtimeDirectory;
  std::filesystem::path output;   // the exe, or with packageOnly the package
  bool packageOnly = false;       // --package-only OUT.bin
  std::filesystem::path stub;     // empty: looked for beside the packer
  ElevationChoice elevation = ElevationChoice::kFromInstaller;
  std::filesystem::path icon;     // --icon FILE.ico; empty: the stub's own
  std::vector<std::pair<std::string, std::string>> versionInfo;  // --version-info KEY=VALUE, in order
  int versionLanguage = -1;       // --version-language LANG: a LANGID; -1: the stub's
  std::vector<std::pair<std::uint16_t, std::filesystem::path>> texts;  // --texts LANG=FILE, in order
  std::vector<std::u16string> silentWhen;  // --silent-when ARG, in order
  std::filesystem::path theme;    // --theme FILE: the splash's colours; empty: the built-in ones
  bool best = false;              // --best: one thread, the strongest setting
  PackageCodec compression = PackageCodec::kDeflate;  // --compression deflate|lzma
  unsigned threads = 0;           // --threads N; 0: one per core
  bool quiet = false;             // --quiet: errors only
  bool followLinks = false;       // --follow-links: a symbolic link in the tree is packed as what it leads to
  std::filesystem::path depfile;  // --depfile FILE: the tree's files and directories, for a build tool
  std::filesystem::path setup;    // --list / --extract / --verify: the setup exe (or package) to read
  std::filesystem::path extractDirectory;  // --extract: where to unpack
  bool allowUnrecorded = false;   // --allow-unrecorded: a setup without a record is checked by its package alone
};

// The keys that --version-info accepts, in the order the help lists them.
const std::vector<std::string>& VersionInfoKeys();

// Reads `arguments` (the program's path first, as in argv) into `options`. False with `error`
// set for a wrong command line: an unknown option, a missing value, an option given twice,
// options that exclude each other, a missing runtime directory or output.
bool ParsePackOptions(const std::vector<std::filesystem::path>& arguments, PackOptions* options, std::string* error);

// The help text (--help), and the two usage lines shown after a command-line error.
std::string PackHelpText();
std::string PackUsageText();

}  // namespace quillmar
