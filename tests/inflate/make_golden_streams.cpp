// Writes the golden streams of test_data.h into the directory given as argument, made by zlib.
// Run by hand when the list changes: make-inflate-golden-streams tests/inflate/data
#include <cstdio>
#include <string>

#include "tests/inflate/test_data.h"
#include "tests/inflate/zlib_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  for (const quillmar::test::GoldenStream& g : quillmar::test::GoldenStreams()) {
    std::vector<std::uint8_t> data = quillmar::test::MakeTestData(g.kind, g.size, g.seed);
    std::vector<std::uint8_t> stream = quillmar::test::ZlibDeflate(data, g.level, g.strategy, g.size / 3 + 1);
    std::string path = std::string(argv[1]) + "/" + g.name + ".deflate";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(stream.data(), 1, stream.size(), file) != stream.size()) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(file);
    std::printf("%s: %zu -> %zu bytes\n", g.name, data.size(), stream.size());
  }
  return 0;
}
