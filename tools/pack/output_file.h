// The packer's output: opened before any work, so a directory that is missing or not writable
// is reported at once; written next to its final name and renamed at the end, so a failed run
// leaves nothing that looks finished.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmar {

struct OutputFile {
  std::filesystem::path target;   // the path the user gave
  std::filesystem::path partial;  // where the bytes go until they are complete: target + ".partial"
  std::FILE* file = nullptr;      // open on `partial` between OpenOutputFile and the end
  std::vector<std::filesystem::path> madeDirectories;  // made for it (MakeParentDirectories), removed when abandoned and empty
};

// Makes the directories above `path` that are missing, adding each to `made`, outermost first.
// False with `error` set ("cannot make the directory D: reason") when one cannot be made.
bool MakeParentDirectories(const std::filesystem::path& path, std::vector<std::filesystem::path>* made, std::string* error);

// Creates `partial` for `target` (replacing a stale one of an earlier run), making the
// directories above it that are missing. False with `error` set, naming `target` and the
// system's reason, when `target` is a directory or the file or a directory cannot be created.
bool OpenOutputFile(const std::filesystem::path& target, OutputFile* output, std::string* error);

// For bytes written through `file` (at any offsets): closes the file, makes it executable when
// `executable` (mode 0755 where modes exist) and renames it to its target. On failure the
// partial file is removed and `error` names the target and the reason.
bool FinishOutputFile(OutputFile* output, bool executable, std::string* error);

// Closes and removes the partial file, and the directories made for it that are empty; for
// every path that does not commit.
void AbandonOutputFile(OutputFile* output);

}  // namespace quillmar
