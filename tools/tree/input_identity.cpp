#include "tools/tree/input_identity.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quillmar {
namespace {

std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// What each output name stands for now: the name itself and, for a link, its target.
std::vector<std::pair<std::filesystem::path, FileIdentity>> OutputIdentities(const std::vector<std::filesystem::path>& outputs) {
  std::vector<std::pair<std::filesystem::path, FileIdentity>> result;
  for (const std::filesystem::path& output : outputs) {
    if (output.empty()) continue;
    for (const bool follow : {false, true}) {
      const FileIdentity identity = QueryFileIdentity(output, follow);
      if (identity.known) result.emplace_back(output, identity);
    }
  }
  return result;
}

std::string Refusal(const std::filesystem::path& output, const std::string& what) {
  return "the output " + Text(output) + " is " + what + " (the same file, by name, link or hard link); writing it " +
         "would destroy an input: choose another output name";
}

}  // namespace

bool CheckOutputsAreNotInputs(const std::vector<std::filesystem::path>& outputs, const std::vector<PackInput>& inputs,
                              std::string* error) {
  const auto written = OutputIdentities(outputs);
  for (const PackInput& input : inputs) {
    if (input.path.empty()) continue;
    // The input as the packer reads it (through a link), and the name itself.
    for (const bool follow : {true, false}) {
      const FileIdentity identity = QueryFileIdentity(input.path, follow);
      if (!identity.known) continue;
      for (const auto& [output, outputIdentity] : written) {
        if (outputIdentity == identity) {
          *error = Refusal(output, input.role + " " + Text(input.path));
          return false;
        }
      }
    }
  }
  return true;
}

bool CheckOutputsAreNotInTree(const std::vector<std::filesystem::path>& outputs, const RuntimeTree& tree, std::string* error) {
  const auto written = OutputIdentities(outputs);
  if (written.empty()) return true;
  std::map<std::pair<std::uint64_t, std::uint64_t>, const TreeEntry*> listed;
  for (const TreeEntry& entry : tree.entries) {
    if (entry.identity.known) listed.emplace(std::make_pair(entry.identity.device, entry.identity.file), &entry);
  }
  for (const auto& [output, identity] : written) {
    const auto found = listed.find({identity.device, identity.file});
    if (found != listed.end()) {
      *error = Refusal(output, "\"" + found->second->memberName + "\" of the runtime tree");
      return false;
    }
  }
  return true;
}

}  // namespace quillmar
