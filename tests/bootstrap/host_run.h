// Whole runs of the bootstrap on the host layer, for the tests that drive the driver: a
// temporary directory of the test's own, the run with its boxes caught (the host layer prints
// each box as one line on stderr), and what a run left in its temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/driver.h"
#include "platform/posix_path.h"
#include "texts/user_texts.h"

namespace quillmar::test {

// Makes a fresh directory /tmp/quillmar-<label>-XXXXXX and names it as TMPDIR, so that the
// bootstrap's runs unpack and log there. A test cannot go on without it: the process ends.
inline std::filesystem::path MakeRunTemp(const std::string& label) {
  std::string pattern = "/tmp/quillmar-" + label + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(pattern.c_str());
    std::abort();
  }
  setenv("TMPDIR", pattern.c_str(), 1);
  return pattern;
}

// Removes a directory from MakeRunTemp with all in it, and the record the test installer writes
// beside it.
inline void RemoveRunTemp(const std::filesystem::path& temp) {
  std::filesystem::remove_all(temp);
  std::filesystem::remove(temp.string() + ".record");
}

// A box as the host layer prints it: "caption: text" in UTF-8, one line.
inline std::string BoxLine(const char16_t* caption, const char16_t* text) {
  return WideToUtf8(caption) + ": " + WideToUtf8(text) + "\n";
}

// The boxes of the built-in texts.
inline const std::string kUnpackFailureBox = BoxLine(kDefaultCaption, kDefaultUnpackFailure);
inline std::string LaunchFailureBox(std::uint32_t error) {
  char16_t text[kLaunchFailureTextCapacity];
  FormatLaunchFailure(kDefaultLaunchFailure, error, text, kLaunchFailureTextCapacity);
  return BoxLine(kDefaultCaption, text);
}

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
  int code = RunBootstrap(ModuleHandle());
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
