// A fixture for extraction tests: the runtime directory is `rt` inside a fresh scratch
// directory, so that anything written beside it, or anywhere above it, shows up in the scratch
// directory's listing; the scratch directory goes at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/tar_extractor.h"
#include "platform/file_system.h"
#include "tests/archive/scratch_files.h"

namespace quillmar::test {

class ExtractionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = MakeScratchDirectory();
    ASSERT_FALSE(scratch.empty());
    runtime = scratch + u"\\rt";
    ASSERT_TRUE(MakeDirectory(runtime));
  }
  void TearDown() override { CleanUpTree(scratch); }

  // The archive is copied into a buffer of exactly its size, so that a read past its end is
  // caught by the address sanitizer on the host.
  bool Extract(const std::string& archive) { return Extract(archive, archive.size()); }
  bool Extract(const std::string& archive, std::uint64_t length) {
    std::vector<std::uint8_t> exact(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length));
    return ExtractTar(exact.data(), length, runtime, &progress, writers);
  }
  // The same with `count` writer threads for this one extraction.
  bool ExtractWithWriters(const std::string& archive, std::uint32_t count) {
    writers = count;
    return Extract(archive);
  }

  WideString scratch;
  WideString runtime;
  std::atomic<std::int32_t> progress{5};
  std::uint32_t writers = 1;  // 1: the extracting thread alone
};

}  // namespace quillmar::test
