// The runtime directory as the archive will hold it: every directory and regular file below
// the root, in the order they are written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "package/package_format.h"
#include "tools/host/tree_file.h"

namespace quillmar {

// Largest raw archive the package header can describe (rawLength is 32-bit).
constexpr std::uint64_t kMaxArchiveSize = 0xFFFFFFFFull;

// One member of the archive.
struct TreeEntry {
  std::string memberName;         // UTF-8, '/' separated, relative to the root; a directory's ends in '/'
  bool isDirectory;               // a directory entry (no data) rather than a regular file
  std::uint64_t size;             // the file's length in bytes; 0 for a directory
  std::filesystem::path source;   // where the file's bytes are read from
  FileIdentity identity{};        // the file or directory the listing saw there (a followed link's: its target's)
  std::string linkName;           // not empty: an earlier file with the same bytes, stored as a hard link to it (no data)
  bool hasCopies = false;         // later files link to this one: its bytes are checked against `digest` as they are packed
  std::uint64_t digest = 0;       // ContentDigest of its bytes, for a file read to compare it with files of its size
};

// The listing of one runtime directory.
struct RuntimeTree {
  std::vector<TreeEntry> entries;  // depth first, each directory's children sorted by name bytes
  std::uint64_t fileCount;         // regular files among the entries, those stored as links included
  std::uint64_t fileBytes;         // sum of the files' sizes
  std::uint64_t archiveSize;       // bytes of the tar archive, end blocks included
  std::uint64_t linkCount;         // files stored as hard links to an identical earlier file
};

// How the listing treats symbolic links in the tree.
enum class LinkTreatment {
  kRefuse,  // each one is refused (the bootstrap unpacks only directories and regular files)
  kFollow,  // each one is listed as what it leads to, a file or directory inside or outside the tree
};

// Walks `root` and lists it, or collects in `refusals` one line for each thing the bootstrap
// could not unpack faithfully: symbolic links (or, when followed, links that lead nowhere, in a
// loop of links, to a directory that holds them, or to a special file) and special files, names
// that Windows cannot hold (see member_name_rules.h), names that differ only in letter case,
// files of 4 GiB or more, an archive of 4 GiB or more, a root without "QuillmarInstaller.exe" as
// a regular file, a file that cannot be read to compare it with the files of its size. A file
// whose bytes equal an earlier file's becomes a hard link to it (identical_files.h). True when
// nothing was refused.
bool ListRuntimeTree(const std::filesystem::path& root, RuntimeTree* tree, std::vector<std::string>* refusals,
                     LinkTreatment links = LinkTreatment::kRefuse);

}  // namespace quillmar
