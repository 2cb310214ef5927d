#include "platform/tree_node.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool DeleteTreeChildFile(const TreeNode& parent, const WideString& name) {
  std::string native = NativeBytesOfName(name);
  if (native.empty() || native.find('/') != std::string::npos || native == "." || native == "..") return false;
  // Never follows a link; a directory is refused (EISDIR) and left to the caller.
  return unlinkat(DescriptorOf(parent), native.c_str(), 0) == 0;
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

}  // namespace quillmar
