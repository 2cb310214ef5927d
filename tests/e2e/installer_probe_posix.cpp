#include "tests/e2e/installer_probe.h"

#include <cstdlib>

namespace quillmar {

std::string RawCommandLineUtf8() {
  const char* line = std::getenv("QUILLMAR_RAW_COMMAND_LINE");
  return line != nullptr ? line : "";
}

bool SplashWindowExists() {
  return false;
}

std::filesystem::path OwnExecutablePath(const char*) {
  return std::filesystem::canonical("/proc/self/exe");
}

}  // namespace quillmar
