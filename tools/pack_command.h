// The packer's command: quillmar-pack RUNTIME_DIR -o OUT.exe [--stub STUB.exe] [--require-admin]
// or quillmar-pack RUNTIME_DIR --package-only OUT.bin.
#pragma once

#include <filesystem>
#include <vector>

namespace quillmar {

// Runs the packer on its arguments (the program's path first, as in argv). Prints progress and
// a summary on standard output, refusals and errors on standard error. Returns the process exit
// code: 0 when the output was written, 1 when the runtime tree or the stub was refused or an
// input could not be read or the output written, 2 for a wrong command line.
int RunPackCommand(const std::vector<std::filesystem::path>& arguments);

}  // namespace quillmar
