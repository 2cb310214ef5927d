#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/descriptor_handle_posix.h"
#include "platform/directory_prefixes.h"
#include "platform/fault_injection_posix.h"
#include "platform/posix_path.h"
// SystemPaths, over the form that posix_path.h names.
#include "platform/system_path_list.h"

namespace quillmar {

bool MakeDirectory(const WideString& path) {
  if (FaultInjected(FaultPoint::kMakeDirectory)) return false;
  return mkdir(ToNativePath(path).c_str(), 0777) == 0;
}

DirectoryPin MakeProtectedDirectory(const WideString& path) {
  if (FaultInjected(FaultPoint::kMakeDirectory)) return {};
  std::string native = ToNativePath(path);
  if (mkdir(native.c_str(), 0700) != 0) return {};
  int descriptor = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    rmdir(native.c_str());
    return {};
  }
  return HandleOfDescriptor<DirectoryPin>(descriptor);
}

void ReleaseDirectoryPin(DirectoryPin pin) {
  if (pin) close(DescriptorOf(pin));
}

bool ListDirectory(const WideString& directory, const std::function<void(const DirectoryEntry&)>& visit) {
  std::string native = ToNativePath(directory);
  DIR* dir = opendir(native.c_str());
  if (dir == nullptr) return false;
  while (dirent* item = readdir(dir)) {
    std::string name = item->d_name;
    // A '\\' in a native name would read as a separator once the name is joined to a path, so
    // such an entry is not listed: it stays, as a file that cannot be deleted would.
    if (name.find('\\') != std::string::npos) continue;
    std::string child = native + "/" + name;
    struct stat linkInfo;
    DirectoryEntry entry{FromNativePath(name), false, false};
    if (lstat(child.c_str(), &linkInfo) == 0) {
      if (S_ISLNK(linkInfo.st_mode)) {
        // A link counts as a directory link when it leads to a directory, as a junction does.
        struct stat target;
        entry.isReparsePoint = true;
        entry.isDirectory = stat(child.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
      } else {
        entry.isDirectory = S_ISDIR(linkInfo.st_mode);
      }
    }
    visit(entry);
  }
  closedir(dir);
  return true;
}

FileHandle OpenListedFileForWrite(SystemPaths* paths, std::size_t index, bool* parentMissing) {
  *parentMissing = false;
  if (FaultInjected(FaultPoint::kOpenFile)) return {};
  const char* native = ListedPath(paths, index);
  // Any file may be started on Windows; here the execute bits (less the umask) stand for that.
  // A new name takes one call; only a name that exists is looked at first.
  int fd = open(native, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);
  if (fd < 0 && errno == EEXIST) {
    struct stat info;
    // Like CREATE_ALWAYS, refuse to replace a read-only file.
    if (stat(native, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) return {};
    fd = open(native, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0777);
  }
  if (fd < 0) {
    *parentMissing = errno == ENOENT;
    return {};
  }
  return HandleOfDescriptor<FileHandle>(fd);
}

bool MakeListedDirectory(SystemPaths* paths, std::size_t index, bool* parentMissing) {
  *parentMissing = false;
  if (FaultInjected(FaultPoint::kMakeDirectory)) return false;
  if (mkdir(ListedPath(paths, index), 0777) == 0) return true;
  *parentMissing = errno == ENOENT;
  return false;
}

bool IsListedDirectory(SystemPaths* paths, std::size_t index) {
  struct stat info;
  return stat(ListedPath(paths, index), &info) == 0 && S_ISDIR(info.st_mode);
}

void MakeListedParents(SystemPaths* paths, std::size_t index) {
  char* path = ListedPath(paths, index);
  ForEachDirectoryPrefix(path, std::strlen(path), 0, [path](size_t end) {
    char kept = path[end];
    path[end] = '\0';
    if (!FaultInjected(FaultPoint::kMakeDirectory)) mkdir(path, 0777);
    path[end] = kept;
  });
}

bool WriteToFile(FileHandle file, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written) {
  *written = 0;
  if (FaultInjected(FaultPoint::kWrite)) return false;
  int fd = DescriptorOf(file);
  ssize_t done;
  do {
    done = write(fd, data, count);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return false;
  *written = static_cast<std::uint32_t>(done);
  return true;
}

void CloseFile(FileHandle file) {
  close(DescriptorOf(file));
}

}  // namespace quillmar
