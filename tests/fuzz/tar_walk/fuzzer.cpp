// Fuzz target: any bytes as a tar archive, extracted into a fresh directory. The extractor may
// refuse the archive, but it never reads outside the buffer, never lowers the progress value or
// takes it out of 5..95, and never writes beside the runtime directory.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/tar_extractor.h"
#include "archive/tar_header.h"
#include "tests/fuzz/fuzz_sandbox.h"

namespace {

// Stores the right checksum in every header the walk would reach, so that mutated inputs get
// past the checksum test to the fields behind it. The first byte of the last header block
// decides: odd leaves the input as it is, so wrong checksums are fuzzed too.
void FixChecksums(std::vector<std::uint8_t>* archive) {
  if (archive->size() < quillmar::kTarBlockSize || (archive->back() & 1) != 0) return;
  std::uint64_t cursor = 0;
  while (archive->size() - cursor >= quillmar::kTarBlockSize && (*archive)[cursor] != 0) {
    quillmar::TarHeaderBlock block;
    std::memcpy(&block, archive->data() + cursor, sizeof(block));
    std::memset(block.chksum, ' ', sizeof(block.chksum));
    std::snprintf(block.chksum, sizeof(block.chksum), "%06o", quillmar::TarHeaderChecksum(block));
    std::memcpy(archive->data() + cursor, &block, sizeof(block));
    std::uint32_t size = 0;
    if (!quillmar::ReadTarSize(block.size, &size) || block.typeflag == quillmar::kTarTypeHardLink) size = 0;  // a link has no data
    cursor += quillmar::TarEntrySpan(size);
    if (cursor > archive->size()) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so the sanitizer catches any read past its end.
  std::vector<std::uint8_t> archive(data, data + size);
  FixChecksums(&archive);
  // Every input is extracted twice: by the extracting thread alone and with writer threads.
  for (std::uint32_t writers : {1u, 4u}) {
    quillmar::FuzzSandbox sandbox = quillmar::MakeFuzzSandbox();
    std::atomic<std::int32_t> progress{5};
    quillmar::ExtractTar(archive.data(), archive.size(), sandbox.runtimeDirectory, &progress, writers);
    std::int32_t last = progress.load();
    if (last < 5 || last > 95) std::abort();
    quillmar::CheckAndRemoveFuzzSandbox(sandbox);
  }
  return 0;
}
