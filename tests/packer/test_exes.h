// The exes that the packer tests embed into: the cross-built stub of this build
// (QUILLMAR_TEST_STUB) and an exe made by another toolchain (QUILLMAR_TEST_FOREIGN_EXE), and the
// embedding options the tests ask for most.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pe/stub_embedding.h"

namespace quillmar::test {

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Reads one of the test exes into `bytes`; a missing or empty one fails the test that needs it
// (the test command builds the stub before these tests and passes its path).
inline ::testing::AssertionResult LoadTestExe(const char* path, std::vector<std::uint8_t>* bytes) {
  *bytes = ReadBytes(path);
  if (bytes->empty()) {
    return ::testing::AssertionFailure() << "no exe at " << path
                                         << " (the stub comes from the windows preset; configure the host build with "
                                            "-DQUILLMAR_TEST_STUB=<its quillmar-bootstrap.exe>)";
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult LoadTestStub(std::vector<std::uint8_t>* bytes) {
  return LoadTestExe(QUILLMAR_TEST_STUB, bytes);
}

inline EmbedOptions WithExecutionLevel(const std::string& level) {
  EmbedOptions options;
  options.executionLevel = level;
  return options;
}

}  // namespace quillmar::test
