#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/host/tree_file.h"

namespace quillmar {
namespace {

FileIdentity IdentityOf(const struct stat& status) { return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true}; }

// What an entry is, from its own status (a link not followed).
TreeNodeKind KindOf(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return TreeNodeKind::kLink;
  if (S_ISDIR(status.st_mode)) return TreeNodeKind::kDirectory;
  if (S_ISREG(status.st_mode)) return TreeNodeKind::kRegular;
  return TreeNodeKind::kSpecial;
}

}  // namespace

FileIdentity QueryFileIdentity(const std::filesystem::path& path, bool followLinks) {
  struct stat status;
  const int result = followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
  return result == 0 ? IdentityOf(status) : FileIdentity{};
}

bool ListTreeDirectory(const std::filesystem::path& directory, std::vector<TreeChild>* children, std::string* error) {
  children->clear();
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  while (true) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    TreeChild child{directory / name, name, TreeNodeKind::kSpecial, 0, {}};
    struct stat status;
    if (lstat(child.path.c_str(), &status) != 0) {
      *error = std::string("cannot examine ") + name + ": " + std::strerror(errno);
      closedir(listing);
      return false;
    }
    child.identity = IdentityOf(status);
    child.kind = KindOf(status);
    if (child.kind == TreeNodeKind::kRegular) child.size = static_cast<std::uint64_t>(status.st_size);
    children->push_back(std::move(child));
  }
  const int reason = errno;
  closedir(listing);
  if (reason != 0) {
    *error = std::strerror(reason);
    return false;
  }
  return true;
}

LinkEnd FollowTreeLink(const std::filesystem::path& path, TreeChild* target, std::string* error) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    const int reason = errno;
    if (reason == ENOENT || reason == ENOTDIR) return LinkEnd::kNothing;
    if (reason == ELOOP) return LinkEnd::kLoop;
    *error = std::strerror(reason);
    return LinkEnd::kUnknown;
  }
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    *error = std::strerror(errno);
    return LinkEnd::kUnknown;
  }
  *target = TreeChild{resolved, {}, TreeNodeKind::kSpecial, 0, {}};
  std::free(resolved);
  // The entry at the end, as a listing sees it; a link there now was put in since realpath.
  if (lstat(target->path.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) {
    *error = "its target changed while it was followed";
    return LinkEnd::kUnknown;
  }
  target->kind = KindOf(status);
  if (target->kind == TreeNodeKind::kRegular) target->size = static_cast<std::uint64_t>(status.st_size);
  target->identity = IdentityOf(status);
  return LinkEnd::kFound;
}

bool OpenTreeFile(const std::filesystem::path& path, const FileIdentity& listed, std::uint64_t listedSize, TreeFile* file,
                  std::string* error) {
  // O_NONBLOCK: a pipe put in the file's place opens at once instead of waiting for a writer,
  // and the fstat below refuses it before anything is read.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    const int reason = errno;
    *error = reason == ELOOP ? "has become a symbolic link since it was listed; it is not followed"
                             : std::string("cannot be opened for reading: ") + std::strerror(reason);
    return false;
  }
  struct stat status;
  std::string why;
  if (fstat(descriptor, &status) != 0) {
    why = std::string("cannot be examined: ") + std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    why = "is no longer a regular file (a pipe, device or directory took its place); it is not read";
  } else if (IdentityOf(status) != listed) {
    why = "was replaced by another file since it was listed";
  } else if (static_cast<std::uint64_t>(status.st_size) != listedSize) {
    why = "changed size since it was listed (listed with " + std::to_string(listedSize) + " bytes, now " +
          std::to_string(status.st_size) + ")";
  }
  if (!why.empty()) {
    close(descriptor);
    *error = why;
    return false;
  }
  file->handle = descriptor;
  file->size = listedSize;
  return true;
}

std::int64_t ReadTreeFile(const TreeFile& file, std::uint64_t offset, std::uint8_t* out, std::size_t size, std::string* error) {
  while (true) {
    const ssize_t got = pread(static_cast<int>(file.handle), out, size, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    *error = std::string("cannot be read: ") + std::strerror(errno);
    return -1;
  }
}

void CloseTreeFile(TreeFile* file) {
  if (file->handle >= 0) close(static_cast<int>(file->handle));
  file->handle = -1;
}

}  // namespace quillmar
