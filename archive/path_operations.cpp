#include "archive/path_operations.h"

#include "platform/file_system.h"

namespace quillmar {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

std::vector<size_t> DirectoryPrefixLengths(const WideString& path) {
  std::vector<size_t> lengths;
  size_t last = path.find_last_of(u"\\/");
  if (last == WideString::npos) return lengths;
  const size_t parentLength = last;  // the directory part: everything before the last separator
  size_t attempted = 0;              // length of the prefix attempted last
  size_t start = 0;
  if (parentLength >= 2 && path[1] == u':') {
    attempted = 2;  // a drive designator counts as present
    start = 3;
  }
  while (start <= parentLength) {
    size_t end = start;
    while (end < parentLength && !IsSeparator(path[end])) ++end;
    if (end > attempted) {
      lengths.push_back(end);
      attempted = end;
    }
    if (end == parentLength) break;
    start = end + 1;
  }
  return lengths;
}

void CreateParentDirectories(const WideString& path) {
  for (size_t length : DirectoryPrefixLengths(path)) MakeDirectory(path.substr(0, length));
}

void RemoveTree(const WideString& directory) {
  // A link standing at the tree's own place (a junction planted where the runtime directory
  // goes) is removed as a link: the directory it leads to is not ours to empty.
  if (IsLink(directory)) {
    RemoveDirectoryAt(directory);
    return;
  }
  bool listed = ListDirectory(directory, [&directory](const DirectoryEntry& entry) {
    if (entry.name == u"." || entry.name == u"..") return;
    WideString child = directory + u"\\" + entry.name;
    if (entry.isDirectory && !entry.isReparsePoint) {
      RemoveTree(child);
    } else if (entry.isDirectory) {
      RemoveDirectoryAt(child);  // a directory link: the link goes, its target stays
    } else {
      DeleteFileAt(child);
    }
  });
  if (listed) RemoveDirectoryAt(directory);
}

}  // namespace quillmar
