// Packages with each kind of damage that the bootstrap refuses, and the step of the run at which
// it refuses them, for the tests that hold the packer's checks and the worker to one verdict.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmar::test {

// Where the bootstrap stops: the worker's log line for it.
enum class RefusalStep {
  kNone,     // unpacked
  kHeader,   // "[error] bad package header"
  kInflate,  // "[error] inflate failed"
  kArchive,  // "[error] tar extract failed"
};

struct DamagedPackage {
  std::string label;                 // test name
  std::vector<std::uint8_t> bytes;   // the package resource
  RefusalStep step;
  std::string reason;                // a part of the packer's message
};

// A sound package (an installer, a directory, a file) and every damage made to it or to its
// archive, one kind each.
std::vector<DamagedPackage> DamagedPackages();

}  // namespace quillmar::test
