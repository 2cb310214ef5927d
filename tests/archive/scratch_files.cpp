/*
 * Lists and deletes directory trees, and turns UTF-16 text into UTF-8 for messages. Both tree
 * walks recurse through ListDirectory with a callback, and both check the reparse flag before
 * descending, so a directory link is handled as an entry and its target is not entered.
 */
#include "tests/archive/scratch_files.h"

#include <algorithm>

#include "platform/file_system.h"

namespace quillmar::test {
namespace {

// `relative` is empty only for the top call; children are then named without a leading separator,
// so the results stay relative to `root`.
void Collect(const WideString& root, const WideString& relative, std::vector<WideString>* out) {
  WideString directory = relative.empty() ? root : root + u"\\" + relative;
  ListDirectory(directory, [&](const DirectoryEntry& entry) {
    if (entry.name == u"." || entry.name == u"..") return;
    WideString child = relative.empty() ? entry.name : relative + u"\\" + entry.name;
    out->push_back(child);
    if (entry.isDirectory && !entry.isReparsePoint) Collect(root, child, out);
  });
}

}  // namespace

std::vector<WideString> ListTree(const WideString& directory) {
  std::vector<WideString> paths;
  Collect(directory, WideString(), &paths);
  // The listing order is up to the file system; sorting by code unit lets tests compare against a
  // fixed list, with "lib" ahead of "lib\a.dll".
  std::sort(paths.begin(), paths.end());
  return paths;
}

void CleanUpTree(const WideString& directory) {
  ListDirectory(directory, [&](const DirectoryEntry& entry) {
    if (entry.name == u"." || entry.name == u"..") return;
    WideString child = directory + u"\\" + entry.name;
    if (entry.isDirectory && !entry.isReparsePoint) {
      CleanUpTree(child);
    } else if (entry.isDirectory) {
      // A directory link is removed as a directory without being emptied first.
      RemoveDirectoryAt(child);
    } else {
      SetReadOnly(child, false);
      DeleteFileAt(child);
    }
  });
  RemoveDirectoryAt(directory);
}

std::string Narrow(const WideString& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
      // A surrogate pair takes two units, so `i` advances here as well: D83D DE00 gives 0x10000 +
      // 0xF400 + 0x200 = 0x1F600, written as four bytes.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace quillmar::test
