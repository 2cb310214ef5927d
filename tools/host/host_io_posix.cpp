#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "tools/host/host_io.h"

namespace quillmar {

std::FILE* OpenHostFile(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::filesystem::path HostLongPath(const std::filesystem::path& path) { return path; }

bool SeekHostFile(std::FILE* stream, std::uint64_t offset) { return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

std::filesystem::path ThisProgramPath(const std::filesystem::path& fallback) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? fallback : self;
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace quillmar
