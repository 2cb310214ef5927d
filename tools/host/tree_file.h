// A runtime tree's file as the packer reads it: opened once, without following a link and
// without blocking, checked to be the very regular file that the listing saw, and read from
// that one handle. A file swapped for a link, a pipe or another file after the listing is
// refused instead of followed, waited on or packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmar {

// What a file system calls one file, whatever names lead to it: device and inode number
// (st_dev, st_ino), or volume serial number and file index (GetFileInformationByHandle).
struct FileIdentity {
  std::uint64_t device = 0;  // st_dev / dwVolumeSerialNumber
  std::uint64_t file = 0;    // st_ino / nFileIndexHigh:nFileIndexLow
  bool known = false;        // false: nothing was found at the name

  bool operator==(const FileIdentity&) const = default;
};

// The identity of what `path` names; with `followLinks` that of a link's target, else that of
// the link itself (lstat / FILE_FLAG_OPEN_REPARSE_POINT). `known` stays false when nothing is
// there or the name cannot be examined.
FileIdentity QueryFileIdentity(const std::filesystem::path& path, bool followLinks);

// What a directory entry is, the entry itself (a link is not followed).
enum class TreeNodeKind {
  kDirectory,
  kRegular,
  kLink,     // a symbolic link; on Windows any reparse point (junction, mount point, ...)
  kSpecial,  // a device, pipe or socket
};

// One entry of a listed directory.
struct TreeChild {
  std::filesystem::path path;  // the directory's path joined with `name`
  std::filesystem::path name;  // the entry's own name
  TreeNodeKind kind;
  std::uint64_t size;          // a regular file's length; 0 otherwise
  FileIdentity identity;       // the entry itself
};

// The entries of `directory` without "." and "..", in the system's order: opendir/readdir with
// lstat, or FindFirstFileW/FindNextFileW in the \\?\ form (so long paths work) with the identity
// of each entry. False with `error` set when the directory cannot be listed.
bool ListTreeDirectory(const std::filesystem::path& directory, std::vector<TreeChild>* children, std::string* error);

// Where a symbolic link leads, followed to its end.
enum class LinkEnd {
  kFound,        // to an entry that is there
  kNothing,      // to nothing (it, or a link it leads through, names what does not exist)
  kLoop,         // round a loop of links
  kNotSymbolic,  // nowhere the packer follows: on Windows a reparse point that is no symbolic link (a junction, ...)
  kUnknown,      // the way cannot be examined (`error` says why)
};

// Follows the symbolic link `path` to the entry it finally leads to, and fills `target` as
// ListTreeDirectory fills a child (its name left empty): the entry's absolute path through no
// link at all (realpath / GetFinalPathNameByHandleW), and what the entry is (lstat /
// CreateFileW without FILE_FLAG_OPEN_REPARSE_POINT), its size and its identity. On Windows only
// symbolic links (IO_REPARSE_TAG_SYMLINK) are followed.
LinkEnd FollowTreeLink(const std::filesystem::path& path, TreeChild* target, std::string* error);

// One open tree file.
struct TreeFile {
  std::intptr_t handle = -1;  // a file descriptor, or a HANDLE; -1 when closed
  std::uint64_t size = 0;     // its length when it was opened
};

// Opens `path` for reading: open(O_RDONLY | O_NOFOLLOW | O_NONBLOCK) / CreateFileW with
// FILE_FLAG_OPEN_REPARSE_POINT (in the \\?\ form, so long paths work), then fstat /
// GetFileInformationByHandle on the handle. True only when the handle is a regular file with
// `listed`'s identity and `listedSize` bytes; else `error` says what the name holds now
// (a link, a pipe or special file, another file, another size) and nothing is read.
bool OpenTreeFile(const std::filesystem::path& path, const FileIdentity& listed, std::uint64_t listedSize, TreeFile* file,
                  std::string* error);

// Reads up to `size` bytes at `offset` (pread / ReadFile with an offset); the count read, 0 at
// the end of the file, or -1 with `error` set.
std::int64_t ReadTreeFile(const TreeFile& file, std::uint64_t offset, std::uint8_t* out, std::size_t size,
                          std::string* error);

// Closes the handle; nothing when it is closed already.
void CloseTreeFile(TreeFile* file);

// A tree file kept open across steps, closed when it goes out of scope.
struct HeldTreeFile {
  TreeFile file;
  HeldTreeFile() = default;
  HeldTreeFile(const HeldTreeFile&) = delete;
  HeldTreeFile& operator=(const HeldTreeFile&) = delete;
  ~HeldTreeFile() { CloseTreeFile(&file); }
};

}  // namespace quillmar
