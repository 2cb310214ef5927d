// The packer never writes over what it reads: each name it writes (the output, its ".partial"
// beside it, the depfile) is compared by file identity, through links and hard links alike,
// with every file it reads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tree/runtime_tree.h"

namespace quillmar {

// A file the packer reads besides the tree, and how a refusal calls it ("the stub").
struct PackInput {
  std::string role;
  std::filesystem::path path;
};

// Whether one of `outputs` is one of `inputs` (empty paths are skipped): compared by the
// identity of each output name itself and of a link's target, against each input's file
// (links followed). False with `error` naming both when one is.
bool CheckOutputsAreNotInputs(const std::vector<std::filesystem::path>& outputs, const std::vector<PackInput>& inputs,
                              std::string* error);

// The same against every file and directory of a listed tree, by the identities the listing saw.
bool CheckOutputsAreNotInTree(const std::vector<std::filesystem::path>& outputs, const RuntimeTree& tree, std::string* error);

}  // namespace quillmar
