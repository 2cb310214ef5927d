// The packed setup written to its file without holding the package in memory: the package goes
// to its place in the file while it is compressed (package_stream.h), the stub's bytes around
// it follow once its size is known, with the PE checksum taken over both.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pack/package_stream.h"
#include "tools/tree/runtime_tree.h"
#include "tools/pe/stub_embedding.h"

namespace quillmar {

// What was written.
struct SetupWritten {
  std::uint64_t fileSize = 0;      // bytes of the whole file
  std::uint64_t archiveSize = 0;   // the tar archive's bytes
  std::uint64_t packageSize = 0;   // the package's bytes (header and zlib stream)
  std::vector<std::string> notes;  // EmbedPackage's notes
};

// Writes the setup exe of `tree` into `file` from the start: `stub` with the package embedded as
// EmbedPackage would (the same bytes), or with `stub` empty the package alone. `settings`'
// offsets are filled in here. False with `error` set when the stub cannot take the package or
// the package cannot be made or written.
bool WriteSetup(const RuntimeTree& tree, const std::vector<std::uint8_t>& stub, const EmbedOptions& embedOptions,
                PackageStreamSettings settings, std::FILE* file, SetupWritten* written, std::string* error);

}  // namespace quillmar
