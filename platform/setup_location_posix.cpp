/*
 * Publishes paths through environment variables, each call replacing the variable's earlier value.
 */
#include "platform/setup_location.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/posix_path.h"

namespace quillmar {

void PublishOwnProgramPath(const char16_t* name) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) {
      target.clear();
      break;
    }
    // readlink adds no terminator and cuts silently, so only a result shorter than the buffer is
    // surely whole: 256 bytes into 256 doubles it to 512 and reads again.
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    target.resize(target.size() * 2);
  }
  setenv(WideToUtf8(name).c_str(), target.c_str(), 1);
}

void PublishCurrentDirectory(const char16_t* name) {
  char* directory = getcwd(nullptr, 0);
  setenv(WideToUtf8(name).c_str(), directory != nullptr ? directory : "", 1);
  free(directory);
}

}  // namespace quillmar
