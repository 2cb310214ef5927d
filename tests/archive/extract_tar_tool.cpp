// A test tool: extracts a tar archive file into a directory with ExtractTar, as the bootstrap
// does with the inflated package. Exit code 0 when the walk ended normally, 1 when it failed,
// 2 on a usage or reading error.
//   quillmar-extract-tar ARCHIVE DIRECTORY
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/tar_extractor.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 2;
  std::vector<std::uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string directory = argv[2];
  std::atomic<std::int32_t> progress{5};
  return quillmar::ExtractTar(archive.data(), archive.size(), quillmar::WideString(directory.begin(), directory.end()),
                              &progress)
             ? 0
             : 1;
}
