#include "tests/e2e/installer_probe.h"

#include <unistd.h>

#include <cstdlib>

namespace quillmar {

std::string RawCommandLineUtf8() {
  const char* line = std::getenv("QUILLMAR_RAW_COMMAND_LINE");
  return line != nullptr ? line : "";
}

bool SplashWindowExists() {
  return false;
}

void EndAbruptly(unsigned code) {
  _exit(static_cast<int>(code));
}

std::filesystem::path LongPathForm(const std::filesystem::path& directory) {
  return directory;
}

std::filesystem::path OwnExecutablePath(const char*) {
  return std::filesystem::canonical("/proc/self/exe");
}

}  // namespace quillmar
