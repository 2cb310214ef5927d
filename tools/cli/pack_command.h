// The packer's command: quillmar-pack RUNTIME_DIR -o OUT.exe [options], --package-only,
// --list, --extract, --help, --version (pack_options.h has the whole command line).
#pragma once

#include <filesystem>
#include <vector>

namespace quillmar {

// Runs the packer on its arguments (the program's own path first). Prints the summary and notes
// on standard output, progress (when standard error is a terminal), refusals and errors on
// standard error. Returns the process exit code: 0 when the work was done, 1 when the runtime
// tree, the stub or another input was refused or reading or writing failed, 2 for a wrong
// command line.
int RunPackCommand(const std::vector<std::filesystem::path>& arguments);

}  // namespace quillmar
