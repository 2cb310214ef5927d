#include "platform/directory_lock.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/descriptor_handle_posix.h"
#include "platform/posix_path.h"

namespace quillmar {

DirectoryLock TryLockDirectory(const WideString& directory) {
  size_t cut = directory.find_last_of(u"\\/");
  if (cut == WideString::npos || cut + 1 >= directory.size()) return {};
  std::string parent = ToNativePath(directory.substr(0, cut));
  struct stat identity;
  if (stat(parent.empty() ? "/" : parent.c_str(), &identity) != 0) return {};

  // An abstract address (first byte NUL) lives in no file system and is freed with the last
  // descriptor bound to it.
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  int length = std::snprintf(address.sun_path + 1, sizeof(address.sun_path) - 1, "quillmar-runtime/%lx/%lx/%s",
                             static_cast<unsigned long>(identity.st_dev), static_cast<unsigned long>(identity.st_ino),
                             WideToUtf8(directory.substr(cut + 1)).c_str());
  if (length < 0 || static_cast<size_t>(length) >= sizeof(address.sun_path) - 1) return {};
  int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return {};
  socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(length));
  if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
    close(descriptor);
    return {};
  }
  return HandleOfDescriptor<DirectoryLock>(descriptor);
}

void ReleaseDirectoryLock(DirectoryLock lock) {
  if (lock) close(DescriptorOf(lock));
}

}  // namespace quillmar
