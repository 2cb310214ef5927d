#include "tools/cli/pack_options.h"

#include <algorithm>
#include <optional>
#include <set>

#include "tools/tree/runtime_tree.h"
#include "tools/cli/publisher_options.h"
#include "tools/pe/silent_arguments.h"
#include "tools/pe/version_resource.h"

namespace quillmar {
namespace {

std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(std::u8string(text.begin(), text.end())); }

// Options that take a value, given as "--name VALUE" or "--name=VALUE" ("-o" also "-o=VALUE").
const std::set<std::string>& ValueOptions() {
  static const std::set<std::string> options = {"-o",     "--output",       "--package-only", "--stub", "--icon",
                                                "--version-info", "--threads", "--list",         "--extract", "--verify",
                                                "--texts", "--silent-when", "--version-language",
                                                "--theme", "--depfile", "--compression"};
  return options;
}

const std::set<std::string>& FlagOptions() {
  static const std::set<std::string> options = {"-h",     "--help",          "--version", "--require-admin",
                                                "--as-invoker", "--best", "--quiet", "--allow-unrecorded", "--follow-links"};
  return options;
}

// The option's canonical name, so "-o" and "--output" count as one when given twice.
std::string Canonical(const std::string& name) {
  if (name == "-o") return "--output";
  if (name == "-h") return "--help";
  return name;
}

}  // namespace

const std::vector<std::string>& VersionInfoKeys() {
  static const std::vector<std::string> keys = {"FileVersion",     "ProductVersion", "ProductName",      "CompanyName",
                                                "FileDescription", "LegalCopyright", "OriginalFilename", "InternalName"};
  return keys;
}

std::string PackUsageText() {
  return "usage: quillmar-pack RUNTIME_DIR -o OUT.exe [--stub STUB.exe] [options]\n"
         "       quillmar-pack RUNTIME_DIR --package-only OUT.bin\n"
         "       quillmar-pack --list SETUP.exe | --verify SETUP.exe | --extract SETUP.exe DIR | --help | --version\n";
}

std::string PackHelpText() {
  return PackUsageText() + std::string(
         "\n"
         "Packs RUNTIME_DIR, which must hold ") + kInstallerFileName + std::string(
         " (a Windows program, x64 or x86) at its\n"
         "root, into a copy of the bootstrap stub as its package resource, giving one setup exe. Everything is\n"
         "checked before any compression; what the bootstrap could not unpack faithfully is refused, each entry\n"
         "with its reason and what to do, on standard error (the first 100) and in OUT.refused.txt beside the\n"
         "output (all of them). A file whose bytes equal an earlier file's is stored once, as a link that the\n"
         "setup unpacks as a copy.\n"
         "\n"
         "  -o, --output FILE       the setup exe to write (also -o=FILE, --output=FILE), outside RUNTIME_DIR;\n"
         "                          its directory is made when missing\n"
         "  --package-only FILE     write only the package (header and zlib stream), no exe\n"
         "  --stub FILE             the bootstrap stub to copy (default: quillmar-bootstrap.exe beside this\n"
         "                          program, in ../share/quillmar/, or in the build tree's windows preset), as\n"
         "                          its build sealed it: a stub whose PE CheckSum is 0 or wrong is refused\n"
         "  --require-admin         the setup asks for administrator rights (manifest requireAdministrator)\n"
         "  --as-invoker            the setup never asks for elevation (manifest asInvoker); a warning when the\n"
         "                          installer's own manifest asks for more\n"
         "                          default: the level that ") + kInstallerFileName + std::string(
         "'s own manifest asks for\n"
         "  --icon FILE.ico         the setup's icon (icon group 1, also the splash picture)\n"
         "  --version-info KEY=VALUE  a version resource string; KEY is one of FileVersion, ProductVersion,\n"
         "                          ProductName, CompanyName, FileDescription, LegalCopyright,\n"
         "                          OriginalFilename, InternalName (FileVersion and ProductVersion: up to four\n"
         "                          numbers a.b.c.d). Once one is given, those not given name the product:\n"
         "                          ProductName is the output's name without extension, FileDescription the\n"
         "                          ProductName, OriginalFilename the output's name, InternalName that without\n"
         "                          extension, ProductVersion the FileVersion (and back), no CompanyName; the\n"
         "                          manifest takes the ProductName and the FileVersion in four numbers\n"
         "  --version-language LANG the version information's language, as en-US or 0409 (default: 0804)\n"
         "  --texts LANG=FILE       the texts the user sees for language LANG (en-US, de, 0409, ...), from a\n"
         "                          UTF-8 file of \"key = value\" lines: caption, splash_title, splash_status,\n"
         "                          unpack_failure, launch_failure (with {code}), font; repeatable, the first\n"
         "                          set is for any other language; a key left out keeps the built-in text\n"
         "  --theme FILE            the splash's colours, from a UTF-8 file of \"key = value\" lines: background,\n"
         "                          frame, title, status, bar_track, bar, percent, each as #RRGGBB; a key left\n"
         "                          out keeps the built-in colour\n"
         "  --silent-when ARG       a run given the argument ARG (whole, any letter case) shows no splash and\n"
         "                          no box; repeatable, e.g. --silent-when /S --silent-when /quiet\n"
         "  --compression deflate|lzma  the package's codec: deflate (the default), or LZMA2 in pieces decoded on\n"
         "                          all cores, smaller and slower to pack (needs a packer built with liblzma:\n"
         "                          the Linux build; the Windows build refuses it)\n"
         "  --best                  one thread, the strongest setting in one piece: a little smaller, much slower;\n"
         "                          with lzma the dictionary reaches up to 192 MiB back (about 2 GiB of memory)\n"
         "                          and the setup decodes on one thread\n"
         "  --threads N             compress on N threads (default: one per core); the output is the same\n"
         "  --follow-links          pack a symbolic link in the tree as what it leads to (a file or a\n"
         "                          directory, inside or outside the tree); a link that leads nowhere, round a\n"
         "                          loop of links or to a directory that holds it is refused. Default: links\n"
         "                          are refused\n"
         "  --depfile FILE          after packing, write FILE naming the tree's files and directories\n"
         "                          (Makefile syntax, as a build tool's DEPFILE), so a build repacks when\n"
         "                          a file or directory is added, removed, renamed or changed; outside\n"
         "                          RUNTIME_DIR, its directory made when missing\n"
         "  --quiet                 print errors and warnings only\n"
         "  --list SETUP.exe        show the package header, what was packed into the setup (\"key: value\"\n"
         "                          lines: codec, chunks, texts, silent arguments, icon, version, execution\n"
         "                          level, signature, record) and every entry\n"
         "  --verify SETUP.exe      check a setup exe silently: exit 0 when the bootstrap would unpack it and\n"
         "                          every byte is the one its packer wrote, else 1 with the reason on standard\n"
         "                          error\n"
         "  --extract SETUP.exe DIR unpack a setup exe's tree into the new or empty directory DIR\n"
         "                          --list, --verify and --extract decode the setup as the bootstrap does (header,\n"
         "                          zlib header, DEFLATE data, Adler-32, every tar header, the name rules) and\n"
         "                          check it against the record its packer wrote into it (RT_RCDATA 105: the\n"
         "                          SHA-256 of the stub's bytes and of the package; a signature added afterwards\n"
         "                          is allowed for); they exit with 1 when the bootstrap would refuse it or a\n"
         "                          byte differs; they also take a --package-only file (its package checked)\n"
         "  --allow-unrecorded      with --list, --verify, --extract: a setup without a record (packed before\n"
         "                          setups carried one) passes on its package alone, with a note; without\n"
         "                          this option it is refused\n"
         "  -h, --help              this text\n"
         "  --version               the packer's version\n"
         "\n"
         "Progress goes to standard error when it is a terminal, errors and warnings too; notes and a one-line\n"
         "summary to standard output.\n"
         "Exit codes: 0 done; 1 the runtime tree, the stub or another input was refused, or reading or\n"
         "writing failed; 2 a wrong command line.\n");
}

namespace {

// What the loop over the arguments gathers besides the options themselves.
struct ParseState {
  std::set<std::string> seen;                   // canonical names of the options given
  std::vector<std::filesystem::path> positional;  // the arguments that are no options
  std::set<std::string> versionKeys;            // --version-info keys given so far
};

// Reads the option at arguments[*i] (and its value, from "=VALUE" or the next argument, which
// *i then moves to) into its name and value. False with `error` set for an unknown option, a
// value given to a flag, or a value missing.
bool ReadOption(const std::vector<std::filesystem::path>& arguments, std::size_t* i, std::string* name,
                std::optional<std::string>* value, std::string* error) {
  const std::string argument = Text(arguments[*i]);
  *name = argument;
  value->reset();
  const std::size_t equals = argument.find('=');
  if (equals != std::string::npos && (argument.rfind("--", 0) == 0 || argument.rfind("-o=", 0) == 0)) {
    *name = argument.substr(0, equals);
    *value = argument.substr(equals + 1);
  }
  const bool takesValue = ValueOptions().count(*name) != 0;
  if (!takesValue && FlagOptions().count(*name) == 0) {
    *error = "unknown option " + argument;
    return false;
  }
  if (!takesValue && *value) {
    *error = "option " + *name + " takes no value";
    return false;
  }
  if (takesValue && !*value) {
    if (*i + 1 >= arguments.size()) {
      *error = "option " + *name + " needs a value";
      return false;
    }
    *value = Text(arguments[++*i]);
  }
  return true;
}

// --version-info KEY=VALUE: a known key, given once; version numbers where the key wants them.
bool ApplyVersionInfo(const std::string& value, PackOptions* options, std::set<std::string>* versionKeys,
                      std::string* error) {
  const std::size_t split = value.find('=');
  const std::string key = value.substr(0, split);
  const auto& keys = VersionInfoKeys();
  if (split == std::string::npos || std::find(keys.begin(), keys.end(), key) == keys.end()) {
    *error = "--version-info takes KEY=VALUE with KEY one of FileVersion, ProductVersion, ProductName, "
             "CompanyName, FileDescription, LegalCopyright, OriginalFilename, InternalName: " + value;
    return false;
  }
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  if ((key == "FileVersion" || key == "ProductVersion") && !ParseVersionNumbers(value.substr(split + 1), &high, &low)) {
    *error = "--version-info " + key + " takes up to four numbers from 0 to 65535, as in 2.5.0.1: " + value;
    return false;
  }
  if (!versionKeys->insert(key).second) {
    *error = "--version-info " + key + " is given more than once";
    return false;
  }
  options->versionInfo.emplace_back(key, value.substr(split + 1));
  return true;
}

// --threads N: 1 to 9999.
bool ApplyThreads(const std::string& value, PackOptions* options, std::string* error) {
  const bool digits = !value.empty() && value.size() <= 4 &&
                      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  options->threads = digits ? static_cast<unsigned>(std::stoul(value)) : 0;
  if (options->threads == 0) {
    *error = "--threads takes a number from 1 to 9999: " + value;
    return false;
  }
  return true;
}

// One option, by its canonical name, into `options`.
bool ApplyOption(const std::string& canonical, const std::optional<std::string>& value, PackOptions* options,
                 ParseState* state, std::string* error) {
  if (canonical == "--output") {
    options->output = PathOf(*value);
  } else if (canonical == "--package-only") {
    options->output = PathOf(*value);
    options->packageOnly = true;
  } else if (canonical == "--stub") {
    options->stub = PathOf(*value);
  } else if (canonical == "--icon") {
    options->icon = PathOf(*value);
  } else if (canonical == "--theme") {
    options->theme = PathOf(*value);
  } else if (canonical == "--depfile") {
    options->depfile = PathOf(*value);
  } else if (canonical == "--version-info") {
    return ApplyVersionInfo(*value, options, &state->versionKeys, error);
  } else if (canonical == "--version-language" || canonical == "--texts") {
    return ParsePublisherOption(canonical, *value, options, error);
  } else if (canonical == "--silent-when") {
    return AddSilentArgument(*value, &options->silentWhen, error);
  } else if (canonical == "--threads") {
    return ApplyThreads(*value, options, error);
  } else if (canonical == "--list") {
    options->mode = PackMode::kList;
    options->setup = PathOf(*value);
  } else if (canonical == "--extract") {
    options->mode = PackMode::kExtract;
    options->setup = PathOf(*value);
  } else if (canonical == "--verify") {
    options->mode = PackMode::kVerify;
    options->setup = PathOf(*value);
  } else if (canonical == "--help") {
    options->mode = PackMode::kHelp;
  } else if (canonical == "--version") {
    options->mode = PackMode::kVersion;
  } else if (canonical == "--require-admin") {
    options->elevation = ElevationChoice::kRequireAdministrator;
  } else if (canonical == "--as-invoker") {
    options->elevation = ElevationChoice::kAsInvoker;
  } else if (canonical == "--compression") {
    if (*value == "deflate") {
      options->compression = PackageCodec::kDeflate;
    } else if (*value == "lzma") {
      options->compression = PackageCodec::kLzma2;
    } else {
      *error = "--compression takes deflate or lzma: " + *value;
      return false;
    }
  } else if (canonical == "--best") {
    options->best = true;
  } else if (canonical == "--quiet") {
    options->quiet = true;
  } else if (canonical == "--allow-unrecorded") {
    options->allowUnrecorded = true;
  } else if (canonical == "--follow-links") {
    options->followLinks = true;
  }
  return true;
}

bool Conflict(const ParseState& state, const char* a, const char* b, std::string* error) {
  if (state.seen.count(a) != 0 && state.seen.count(b) != 0) {
    *error = std::string(a) + " and " + b + " exclude each other";
    return true;
  }
  return false;
}

// The modes other than packing take no other option (--quiet and --allow-unrecorded aside, for
// the inspections) and no positional argument but --extract's directory.
bool CheckModeArguments(const ParseState& state, PackOptions* options, std::string* error) {
  const char* modes[] = {"--help", "--version", "--list", "--extract", "--verify"};
  for (const char* mode : modes) {
    if (state.seen.count(mode) == 0) continue;
    const bool inspection = mode != std::string("--help") && mode != std::string("--version");
    for (const std::string& other : state.seen) {
      if (other != mode && !((other == "--quiet" || other == "--allow-unrecorded") && inspection)) {
        *error = std::string(mode) + " takes no other option (" + other + ")";
        return false;
      }
    }
  }
  if (options->mode == PackMode::kExtract) {
    if (state.positional.size() != 1) {
      *error = state.positional.empty() ? "--extract needs a target directory: --extract SETUP.exe DIR"
                                        : "unexpected argument " + Text(state.positional[1]);
      return false;
    }
    options->extractDirectory = state.positional[0];
    return true;
  }
  if (!state.positional.empty()) {
    *error = "unexpected argument " + Text(state.positional[0]);
    return false;
  }
  return true;
}

// Packing: options that exclude each other, exe-only options with --package-only, one runtime
// directory and an output.
bool CheckPackArguments(const ParseState& state, PackOptions* options, std::string* error) {
  if (Conflict(state, "--output", "--package-only", error) || Conflict(state, "--require-admin", "--as-invoker", error)) {
    return false;
  }
  for (const char* exeOnly : {"--stub", "--require-admin", "--as-invoker", "--icon", "--version-info", "--texts",
                              "--silent-when", "--version-language", "--theme"}) {
    if (options->packageOnly && (state.seen.count(exeOnly) != 0 ||
                                 (std::string(exeOnly) == "--version-info" && !options->versionInfo.empty()))) {
      *error = std::string(exeOnly) + " concerns the exe and makes no sense with --package-only";
      return false;
    }
  }
  if (Conflict(state, "--best", "--threads", error)) return false;
  if (state.seen.count("--allow-unrecorded") != 0) {
    *error = "--allow-unrecorded concerns --verify, --list and --extract, not packing";
    return false;
  }
  if (state.positional.empty()) {
    *error = "no runtime directory given";
    return false;
  }
  if (state.positional.size() > 1) {
    *error = "more than one runtime directory given: " + Text(state.positional[1]);
    return false;
  }
  options->runtimeDirectory = state.positional[0];
  if (options->output.empty()) {
    *error = "no output given: -o OUT.exe or --package-only OUT.bin";
    return false;
  }
  return true;
}

}  // namespace

bool ParsePackOptions(const std::vector<std::filesystem::path>& arguments, PackOptions* options, std::string* error) {
  *options = PackOptions();
  ParseState state;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string argument = Text(arguments[i]);
    if (argument.size() < 2 || argument[0] != '-') {
      state.positional.push_back(arguments[i]);
      continue;
    }
    std::string name;
    std::optional<std::string> value;
    if (!ReadOption(arguments, &i, &name, &value, error)) return false;
    const std::string canonical = Canonical(name);
    const bool repeatable = canonical == "--version-info" || canonical == "--texts" || canonical == "--silent-when";
    if (!state.seen.insert(canonical).second && !repeatable) {
      *error = "option " + name + " is given more than once";
      return false;
    }
    if (!ApplyOption(canonical, value, options, &state, error)) return false;
  }
  if (options->mode != PackMode::kPack) return CheckModeArguments(state, options, error);
  return CheckPackArguments(state, options, error);
}

}  // namespace quillmar
