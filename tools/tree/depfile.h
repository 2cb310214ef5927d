// The dependency file that --depfile writes, in the Makefile syntax that build tools read as a
// DEPFILE (Ninja, Make through CMake): the setup depends on every file and directory of the
// runtime tree, its root included. A directory's time changes when an entry is added, removed
// or renamed in it, so an added file or empty directory, a removal and a rename all repack; a
// changed file repacks through its own time.
#pragma once

#include <filesystem>
#include <string>

#include "tools/tree/runtime_tree.h"

namespace quillmar {

// "TARGET: DEP DEP ...", one dependency a line, each an absolute path with '/' separators and
// blanks, '#', '\' before a blank and '$' escaped as Make wants them; then an empty rule for each
// dependency (as a compiler's -MP gives), so a removed file is no error but a reason to repack.
std::string DepfileText(const std::filesystem::path& target, const std::filesystem::path& root, const RuntimeTree& tree);

// Writes `text` to `path` next to it first and renames it into place. False with `error` set.
bool WriteDepfile(const std::filesystem::path& path, const std::string& text, std::string* error);

}  // namespace quillmar
