// Entry of the packer on POSIX: the arguments are the file system's own bytes; the program's
// own path comes from the system, so the stub beside it is found however it was started.
#include <filesystem>
#include <vector>

#include "tools/host/host_io.h"
#include "tools/cli/pack_command.h"

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> arguments(argv, argv + argc);
  if (!arguments.empty()) arguments[0] = quillmar::ThisProgramPath(arguments[0]);
  return quillmar::RunPackCommand(arguments);
}
