#include "platform/setup_location.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/posix_path.h"

namespace quillmar {

WideString OwnProgramPath() {
  std::string target(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) return WideString();
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return FromNativePath(target);
    }
    target.resize(target.size() * 2);
  }
}

WideString CurrentDirectory() {
  char* directory = getcwd(nullptr, 0);
  if (directory == nullptr) return WideString();
  WideString result = FromNativePath(directory);
  free(directory);
  return result;
}

void SetInheritedEnvironmentVariable(const char16_t* name, const WideString& value) {
  setenv(WideToUtf8(name).c_str(), ToNativePath(value).c_str(), 1);
}

}  // namespace quillmar
