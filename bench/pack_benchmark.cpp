// Packing speed: the packer's compression of one file (the corpus tar) into the package's zlib
// stream, default (all cores) or --best (one thread). Prints the seconds of the compression and
// the stream's size; bench/run sets it beside pigz on the same tar.
// Usage: quillmar-pack-bench FILE default|best
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/host/host_io.h"
#include "tools/pack/zlib_stream.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quillmar-pack-bench FILE default|best\n");
    return 2;
  }
  std::vector<std::uint8_t> data;
  std::string error;
  if (!quillmar::ReadWholeFile(argv[1], &data, &error)) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  quillmar::CompressionSettings settings;
  settings.best = std::string(argv[2]) == "best";
  std::vector<std::uint8_t> stream;
  const auto start = std::chrono::steady_clock::now();
  if (!quillmar::CompressZlibStream(data.data(), data.size(), settings, &stream, nullptr, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds %.3f\nbytes %zu\ninput %zu\ncompressor %s\n", seconds, stream.size(), data.size(),
              quillmar::ZlibStreamCompressorName(settings).c_str());
  return 0;
}
