#include "tools/cli/pack_command.h"

#include <cstdio>
#include <string>

#include "resources/version.h"
#include "tools/cli/pack_options.h"
#include "tools/cli/pack_setup.h"
#include "tools/cli/inspection_commands.h"

namespace quillmar {

int RunPackCommand(const std::vector<std::filesystem::path>& arguments) {
  PackOptions options;
  std::string error;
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
      return ListSetup(options);
    case PackMode::kExtract:
      return ExtractSetup(options);
    case PackMode::kVerify:
      return VerifySetup(options);
    case PackMode::kPack:
      break;
  }
  return PackSetup(options, arguments.empty() ? std::filesystem::path() : arguments[0]);
}

}  // namespace quillmar
