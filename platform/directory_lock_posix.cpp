#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix_path.h"

namespace quillmar {
namespace {

struct HeldLock {
  int descriptor;    // the locked lock file
  std::string path;  // its name, removed on release
};

}  // namespace

DirectoryLock TryLockDirectory(const WideString& directory) {
  std::string path = ToNativePath(directory + u".lock");
  // A holder removes the file as it lets go; a lock taken on a file that was removed meanwhile
  // guards nothing, so the name is checked to still lead to the locked file, else try again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) return nullptr;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      close(descriptor);
      return nullptr;
    }
    struct stat held;
    struct stat named;
    if (fstat(descriptor, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      return new HeldLock{descriptor, path};
    }
    close(descriptor);
  }
  return nullptr;
}

void ReleaseDirectoryLock(DirectoryLock lock) {
  if (lock == nullptr) return;
  auto* held = static_cast<HeldLock*>(lock);
  unlink(held->path.c_str());
  close(held->descriptor);
  delete held;
}

}  // namespace quillmar
