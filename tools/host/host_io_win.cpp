#include <windows.h>

#include <io.h>

#include <cstring>

#include "tools/host/host_io.h"
#include "tools/host/long_path_win.h"

namespace quillmar {

std::FILE* OpenHostFile(const std::filesystem::path& path, const char* mode) {
  std::wstring wideMode(mode, mode + std::strlen(mode));
  return _wfopen(LongPathForm(path).c_str(), wideMode.c_str());
}

std::filesystem::path HostLongPath(const std::filesystem::path& path) { return std::filesystem::path(LongPathForm(path)); }

bool SeekHostFile(std::FILE* stream, std::uint64_t offset) { return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0; }

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::filesystem::path ThisProgramPath(const std::filesystem::path& fallback) {
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(sizeof(buffer) / sizeof(buffer[0])));
  if (length == 0 || length >= sizeof(buffer) / sizeof(buffer[0])) return fallback;
  return std::filesystem::path(std::wstring(buffer, length));
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace quillmar
