#include "platform/tree_node.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fault_injection_posix.h"
#include "platform/posix_path.h"

namespace quillmar {
namespace {

int DescriptorOf(const TreeNode& node) {
  return static_cast<int>(reinterpret_cast<intptr_t>(node.handle) - 1);
}

// Turns a descriptor opened with O_PATH | O_NOFOLLOW into a node. A directory is opened once
// more through that descriptor, so the listing reads the very directory that was looked at.
bool Classify(int pathDescriptor, TreeNode* node) {
  struct stat info;
  if (fstat(pathDescriptor, &info) != 0) {
    close(pathDescriptor);
    return false;
  }
  int descriptor = pathDescriptor;
  if (S_ISLNK(info.st_mode)) {
    node->kind = NodeKind::kLink;
  } else if (S_ISDIR(info.st_mode)) {
    node->kind = NodeKind::kDirectory;
    descriptor = openat(pathDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(pathDescriptor);
    if (descriptor < 0) return false;
    // Entries of a directory without the owner's write bit cannot be removed by an ordinary
    // user: the counterpart of a read-only attribute, cleared as Windows clears that one.
    if ((info.st_mode & S_IRWXU) != S_IRWXU) fchmod(descriptor, (info.st_mode & 07777) | S_IRWXU);
  } else {
    node->kind = NodeKind::kFile;
  }
  node->handle = reinterpret_cast<void*>(static_cast<intptr_t>(descriptor) + 1);
  node->attributes = 0;
  return true;
}

}  // namespace

bool OpenTreeNode(const WideString& path, TreeNode* node) {
  int descriptor = open(ToNativePath(path).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  return Classify(descriptor, node);
}

bool OpenTreeChild(const TreeNode& parent, const WideString& name, TreeNode* node) {
  // One component, taken as it is: a '\' in a native name is part of the name here, and a name
  // as ListTreeDirectory gave it is the system's own bytes again.
  std::string native = NativeBytesOfName(name);
  if (native.empty() || native.find('/') != std::string::npos || native == "." || native == "..") return false;
  int descriptor = openat(DescriptorOf(parent), native.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  return Classify(descriptor, node);
}

bool ListTreeDirectory(const TreeNode& directory, std::vector<WideString>* names) {
  names->clear();
  int descriptor = openat(DescriptorOf(directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  DIR* listing = fdopendir(descriptor);
  if (listing == nullptr) {
    close(descriptor);
    return false;
  }
  while (dirent* item = readdir(listing)) {
    std::string name = item->d_name;
    if (name != "." && name != "..") names->push_back(NameFromNativeBytes(name));
  }
  closedir(listing);
  return true;
}

bool DeleteTreeNode(const TreeNode* parent, const WideString& name, TreeNode* node) {
  bool directory = node->kind == NodeKind::kDirectory;
  CloseTreeNode(node);
  if (directory && FaultInjected(FaultPoint::kRemoveDirectory)) return false;
  // Unlinking never follows a link, and a mode without write bits does not stop it here.
  int flags = directory ? AT_REMOVEDIR : 0;
  if (parent == nullptr) return unlinkat(AT_FDCWD, ToNativePath(name).c_str(), flags) == 0;
  return unlinkat(DescriptorOf(*parent), NativeBytesOfName(name).c_str(), flags) == 0;
}

void CloseTreeNode(TreeNode* node) {
  if (node->handle != nullptr) close(DescriptorOf(*node));
  node->handle = nullptr;
}

namespace {

// An entry's raw name as a NUL-terminated component, in storage of the caller's own.
bool EntryComponent(const TreeEntryName& name, char (&component)[NAME_MAX + 1]) {
  if (name.size == 0 || name.size > NAME_MAX) return false;
  std::memcpy(component, name.bytes, name.size);
  component[name.size] = '\0';
  return std::strcmp(component, ".") != 0 && std::strcmp(component, "..") != 0 &&
         std::memchr(component, '/', name.size) == nullptr;
}

// The record getdents64 fills (the C library declares no type for it).
struct DirectoryRecord {
  std::uint64_t inode;
  std::int64_t nextOffset;  // the read position just after this entry
  unsigned short length;    // of the whole record
  unsigned char type;
  char name[1];             // NUL-terminated
};

}  // namespace

TreeRootOpen OpenTreeRoot(const WideString& path, TreeNode* node) {
  char native[PATH_MAX];
  if (!ToNativePathInto(path, native, sizeof(native))) return TreeRootOpen::kFailed;
  int descriptor = open(native, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    // Whether anything is there at all decides between nothing and something left.
    struct stat info;
    return lstat(native, &info) != 0 ? TreeRootOpen::kAbsent : TreeRootOpen::kFailed;
  }
  return Classify(descriptor, node) ? TreeRootOpen::kOpened : TreeRootOpen::kFailed;
}

bool DeleteTreeRoot(const WideString& path, TreeNode* node) {
  bool directory = node->kind == NodeKind::kDirectory;
  CloseTreeNode(node);
  if (directory && FaultInjected(FaultPoint::kRemoveDirectory)) return false;
  char native[PATH_MAX];
  if (!ToNativePathInto(path, native, sizeof(native))) return false;
  return unlinkat(AT_FDCWD, native, directory ? AT_REMOVEDIR : 0) == 0;
}

TreeRead ReadNextTreeEntry(const TreeNode& directory, TreeEntryName* name) {
  int descriptor = DescriptorOf(directory);
  alignas(8) char records[2048];  // room for at least one record of the longest name
  for (;;) {
    long got = syscall(SYS_getdents64, descriptor, records, sizeof(records));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return TreeRead::kFailed;
    if (got == 0) return TreeRead::kEnd;
    const auto* record = reinterpret_cast<const DirectoryRecord*>(records);
    // Only the first record is taken; the position goes back to just after it, so the system
    // keeps the place while the caller works on the entry (and perhaps descends into it).
    if (lseek(descriptor, record->nextOffset, SEEK_SET) < 0) return TreeRead::kFailed;
    std::size_t length = std::strlen(record->name);
    if (std::strcmp(record->name, ".") == 0 || std::strcmp(record->name, "..") == 0) continue;
    if (length > kTreeEntryNameCapacity) return TreeRead::kFailed;
    name->size = static_cast<std::uint32_t>(length);
    std::memcpy(name->bytes, record->name, length);
    return TreeRead::kEntry;
  }
}

bool OpenTreeEntry(const TreeNode& parent, const TreeEntryName& name, TreeNode* node) {
  char component[NAME_MAX + 1];
  if (!EntryComponent(name, component)) return false;
  int descriptor = openat(DescriptorOf(parent), component, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  return Classify(descriptor, node);
}

bool DeleteTreeEntry(const TreeNode& parent, const TreeEntryName& name, TreeNode* node) {
  bool directory = node->kind == NodeKind::kDirectory;
  CloseTreeNode(node);
  if (directory && FaultInjected(FaultPoint::kRemoveDirectory)) return false;
  char component[NAME_MAX + 1];
  if (!EntryComponent(name, component)) return false;
  return unlinkat(DescriptorOf(parent), component, directory ? AT_REMOVEDIR : 0) == 0;
}

bool DeleteTreeEntryFile(const TreeNode& parent, const TreeEntryName& name) {
  char component[NAME_MAX + 1];
  if (!EntryComponent(name, component)) return false;
  // Never follows a link; a directory is refused (EISDIR) and left to the caller.
  return unlinkat(DescriptorOf(parent), component, 0) == 0;
}

TreeRead ReadNextTreeEntryAhead(const TreeNode& directory, TreeReadAhead*, TreeEntryName* name) {
  return ReadNextTreeEntry(directory, name);
}

}  // namespace quillmar
