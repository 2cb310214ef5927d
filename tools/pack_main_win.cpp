// Entry of the packer on Windows: wide arguments, so every path keeps its characters.
#include <filesystem>
#include <vector>

#include "tools/pack_command.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::filesystem::path> arguments(argv, argv + argc);
  return quillmar::RunPackCommand(arguments);
}
