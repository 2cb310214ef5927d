#include "tools/host/host_io.h"

#include <cerrno>

namespace quillmar {

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* bytes, std::string* reason) {
  std::FILE* file = OpenHostFile(path, "rb");
  if (file == nullptr) {
    *reason = ErrorText(errno);
    return false;
  }
  bytes->clear();
  std::uint8_t buffer[1 << 16];
  while (true) {
    const std::size_t got = std::fread(buffer, 1, sizeof(buffer), file);
    bytes->insert(bytes->end(), buffer, buffer + got);
    if (got < sizeof(buffer)) break;
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) {
    *reason = ErrorText(error);
    return false;
  }
  return true;
}

}  // namespace quillmar
