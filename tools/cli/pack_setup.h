// Packing: a runtime directory checked, archived, compressed and embedded in the bootstrap stub
// (or written alone with --package-only).
#pragma once

#include <filesystem>
#include <vector>

#include "tools/cli/pack_options.h"

namespace quillmar {

// Packs options.runtimeDirectory into options.output; `program` is the packer's own path, where
// the stub is looked for when --stub is not given. Prints the summary and notes on standard
// output, progress (when standard error is a terminal), refusals and errors on standard error.
// Returns 0 when the setup was written, 1 when an input was refused or reading or writing failed.
int PackSetup(const PackOptions& options, const std::filesystem::path& program);

// Where the packer looks for the stub when --stub is not given, in order: beside the program,
// in ../share/quillmar/ (the installed layout), and in the windows preset's build tree beside
// the program's own build tree (build/<preset>/tools/ -> build/windows/bootstrap/).
std::vector<std::filesystem::path> DefaultStubCandidates(const std::filesystem::path& program);

}  // namespace quillmar
