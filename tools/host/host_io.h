// The packer's few calls that differ between POSIX and Windows: files opened by path with the
// C library (so a failure leaves its reason in errno), whether a stream is a terminal, and the
// path of the running program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmar {

// fopen / _wfopen of `path` with `mode` ("rb", "wbx", ...); on Windows in the \\?\ form, so
// long paths work. Null with errno set on failure.
std::FILE* OpenHostFile(const std::filesystem::path& path, const char* mode);

// `path` as the file system calls take it whatever its length: on Windows in the \\?\ form
// (absolute, '\' separated), on POSIX as it is.
std::filesystem::path HostLongPath(const std::filesystem::path& path);

// Moves `stream` to byte `offset` from its start (fseeko / _fseeki64). False on failure.
bool SeekHostFile(std::FILE* stream, std::uint64_t offset);

// Whether `stream` is an interactive terminal (isatty / _isatty).
bool IsTerminal(std::FILE* stream);

// The running program's own file (/proc/self/exe, GetModuleFileNameW); `fallback` (argv[0])
// when the system does not say.
std::filesystem::path ThisProgramPath(const std::filesystem::path& fallback);

// The text of errno value `error` (strerror).
std::string ErrorText(int error);

// Reads the whole file at `path`. False with `reason` set to the system's reason.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* bytes, std::string* reason);

}  // namespace quillmar
