/*
 * Implements the scratch-file helpers with POSIX calls and standard streams, converting paths with
 * ToNativePath before the system sees them. Classification and deletion look at a path with lstat
 * first, so a link is reported and removed as itself, not as what it leads to. No state is kept
 * between calls.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/posix_path.h"
#include "tests/archive/scratch_files.h"

namespace quillmar::test {

WideString MakeScratchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillmar_archive_XXXXXX";
  // mkdtemp replaces the X characters in place and returns the same buffer, so pattern must be
  // writable and outlive the conversion below.
  char* made = mkdtemp(pattern.data());
  return made == nullptr ? WideString() : FromNativePath(made);
}

PathKind KindOf(const WideString& path) {
  struct stat info;
  // Every lstat failure counts as missing, including a parent directory that may not be searched.
  if (lstat(ToNativePath(path).c_str(), &info) != 0) return PathKind::kMissing;
  if (S_ISLNK(info.st_mode)) return PathKind::kLink;
  // Whatever is neither link nor directory, a FIFO for example, is reported as a file.
  return S_ISDIR(info.st_mode) ? PathKind::kDirectory : PathKind::kFile;
}

bool ReadWholeFile(const WideString& path, std::string* bytes) {
  std::ifstream in(ToNativePath(path), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteWholeFile(const WideString& path, const std::string& bytes) {
  std::ofstream out(ToNativePath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void SetReadOnly(const WideString& path, bool readOnly) {
  chmod(ToNativePath(path).c_str(), readOnly ? 0444 : 0644);
}

bool ReadOnlyFilesAreProtected(const WideString&) { return true; }

bool MakeDirectoryLink(const WideString& link, const WideString& target) {
  return symlink(ToNativePath(target).c_str(), ToNativePath(link).c_str()) == 0;
}

bool DeleteFileAt(const WideString& path) {
  std::string native = ToNativePath(path);
  struct stat info;
  if (lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  // Windows refuses to delete a read-only file; keep that behaviour here.
  if (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0) return false;
  return unlink(native.c_str()) == 0;
}

bool RemoveDirectoryAt(const WideString& path) {
  std::string native = ToNativePath(path);
  struct stat info;
  if (lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    struct stat target;
    // stat follows the link where lstat did not, so a dangling link or a link to a file is
    // refused.
    if (stat(native.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return false;
    return unlink(native.c_str()) == 0;
  }
  // rmdir fails on a directory that still has entries, so callers must empty it first.
  return rmdir(native.c_str()) == 0;
}

}  // namespace quillmar::test
