#include "archive/path_operations.h"

#include <vector>

#include "platform/file_system.h"
#include "platform/text_conversion.h"

namespace quillmar {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

WideString Utf8ToWide(const std::string& text) {
  if (text.empty()) return WideString();
  int count = MeasureUtf8AsWide(text.c_str());
  if (count <= 0) return WideString();
  WideString wide(static_cast<size_t>(count), u'\0');
  ConvertUtf8ToWide(text.c_str(), wide.data(), count);
  wide.resize(static_cast<size_t>(count) - 1);
  return wide;
}

void CreateParentDirectories(const WideString& path) {
  size_t last = path.find_last_of(u"\\/");
  if (last == WideString::npos) return;
  WideString parent = path.substr(0, last);
  size_t attempted = 0;
  size_t start = 0;
  if (parent.size() >= 2 && parent[1] == u':') {
    attempted = 2;
    start = 3;
  }
  while (start <= parent.size()) {
    size_t end = start;
    while (end < parent.size() && !IsSeparator(parent[end])) ++end;
    if (end > attempted) {
      MakeDirectory(parent.substr(0, end));
      attempted = end;
    }
    if (end >= parent.size()) return;
    start = end + 1;
  }
}

void RemoveTree(const WideString& directory) {
  // Collect first, then act: the listing stays open for this level only while it is read.
  std::vector<DirectoryEntry> entries;
  bool listed = ListDirectory(directory, [&](const DirectoryEntry& entry) {
    if (entry.name != u"." && entry.name != u"..") entries.push_back(entry);
  });
  if (!listed) return;
  for (const DirectoryEntry& entry : entries) {
    WideString child = directory + u"\\" + entry.name;
    if (entry.isDirectory && !entry.isReparsePoint) {
      RemoveTree(child);
    } else if (entry.isDirectory) {
      RemoveDirectoryAt(child);
    } else {
      DeleteFileAt(child);
    }
  }
  RemoveDirectoryAt(directory);
}

}  // namespace quillmar
