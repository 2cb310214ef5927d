// Whole runs of the bootstrap on the host layer, for the tests that drive the driver: the run
// with its boxes caught (the host layer prints each box as one line on stderr), and what a run
// left in its temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/driver.h"

namespace quillmar::test {

// The unpack-failure box as the host layer prints it.
inline constexpr char kUnpackFailureBox[] = "QUILLMAR 部署协议: 运行环境释放失败，请检查磁盘空间后重试。\n";

// The whole content of `path`; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The boot log that holds exactly `lines`, each with its CR LF.
inline std::string LogOf(const std::vector<std::string>& lines) {
  std::string log;
  for (const std::string& line : lines) log += line + "\r\n";
  return log;
}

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
