// Entry of the packer on POSIX: the arguments are the file system's own bytes.
#include <filesystem>
#include <vector>

#include "tools/pack_command.h"

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> arguments(argv, argv + argc);
  return quillmar::RunPackCommand(arguments);
}
