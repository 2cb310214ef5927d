// Fuzz target: any bytes as a tar archive, extracted into a fresh directory. The extractor may
// refuse the archive, but it never reads outside the buffer, never lowers the progress value or
// takes it out of 5..95, and never writes beside the runtime directory.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/tar_extractor.h"
#include "tests/fuzz/fuzz_sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so the sanitizer catches any read past its end.
  std::vector<std::uint8_t> archive(data, data + size);
  quillmar::FuzzSandbox sandbox = quillmar::MakeFuzzSandbox();
  std::atomic<std::int32_t> progress{5};
  quillmar::ExtractTar(archive.data(), archive.size(), sandbox.runtimeDirectory, &progress);
  std::int32_t last = progress.load();
  if (last < 5 || last > 95) std::abort();
  quillmar::CheckAndRemoveFuzzSandbox(sandbox);
  return 0;
}
