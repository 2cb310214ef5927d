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
  FileIdentity identity{};        // the file or directory the listing saw there (not a link's target)
};

// The listing of one runtime directory.
struct RuntimeTree {
  std::vector<TreeEntry> entries;  // depth first, each directory's children sorted by name bytes
  std::uint64_t fileCount;         // regular files among the entries
  std::uint64_t fileBytes;         // sum of the files' sizes
  std::uint64_t archiveSize;       // bytes of the tar archive, end blocks included
};

// Walks `root` and lists it, or collects in `refusals` one line for each thing the bootstrap
// could not unpack faithfully: symbolic links and special files, names that Windows cannot hold
// (see member_name_rules.h), names that differ only in letter case, files of 4 GiB or more, an archive of 4 GiB or more, a root without
// "QuillmarInstaller.exe" as a regular file. True when nothing was refused.
bool ListRuntimeTree(const std::filesystem::path& root, RuntimeTree* tree, std::vector<std::string>* refusals);

}  // namespace quillmar
