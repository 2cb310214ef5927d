// Whole runs of the bootstrap on the host layer, for the tests that drive the driver: the run
// with its boxes caught (the host layer prints each box as one line on stderr), and what a run
// left in its temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bootstrap/driver.h"

namespace quillmar::test {

// Runs the bootstrap; returns its exit code and puts the boxes it showed in *boxes.
inline int RunBootstrapCatchingBoxes(std::string* boxes) {
  ::testing::internal::CaptureStderr();
  int code = RunBootstrap(nullptr);
  *boxes = ::testing::internal::GetCapturedStderr();
  return code;
}

// Everything in `temp` but the boot log.
inline std::vector<std::string> LeftoversBesideTheLog(const std::filesystem::path& temp) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(temp)) {
    if (item.path().filename() != "quillmar_bootstrap.log") names.push_back(item.path().filename().string());
  }
  return names;
}

}  // namespace quillmar::test
