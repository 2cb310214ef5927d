/*
 * Answers the test installer's questions on the host from the environment, the file system and
 * /proc, with no state shared between calls.
 */
#include "tests/e2e/installer_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cstdlib>

namespace quillmar {

// A variable set to nothing still returns true with an empty value; an unset one leaves `value`
// untouched.
bool EnvironmentUtf8(const char* name, std::string* value) {
  const char* text = std::getenv(name);
  if (text == nullptr) return false;
  *value = text;
  return true;
}

std::string RawCommandLineUtf8() {
  const char* line = std::getenv("QUILLMAR_RAW_COMMAND_LINE");
  return line != nullptr ? line : "";
}

bool SplashWindowExists() {
  return false;
}

void EndAbruptly(unsigned code) {
  // _exit skips exit handlers and stdio flushing, so buffered output is lost as in a kill.
  _exit(static_cast<int>(code));
}

void VisitFiles(const std::filesystem::path& root,
                const std::function<void(const std::string& relative, const std::filesystem::path& file)>& visit) {
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) visit(item.path().lexically_relative(root).generic_string(), item.path());
  }
}

std::string DirectoryAccess(const std::filesystem::path& directory) {
  struct stat info;
  if (stat(directory.c_str(), &info) != 0) return "?";
  char text[16];
  // The mask drops the file type: mode 040700 gives "0700".
  std::snprintf(text, sizeof(text), "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return text;
}

std::filesystem::path OwnExecutablePath(const char*) {
  return std::filesystem::canonical("/proc/self/exe");
}

}  // namespace quillmar
