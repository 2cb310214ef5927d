// A scratch directory for one test, removed again at its end, with helpers to fill it.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace quillmar {

struct TempTree {
  std::filesystem::path root;

  TempTree() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root = std::filesystem::temp_directory_path() /
           ("quillmar_pack_test_" + std::to_string(stamp) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(root);
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The path of the UTF-8 relative name `name` inside the tree.
  std::filesystem::path At(const std::string& name) const {
    return root / std::filesystem::path(std::u8string(name.begin(), name.end()));
  }

  // Writes `content` to `name`, making its parent directories.
  void Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path path = At(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  void MakeDirectory(const std::string& name) const { std::filesystem::create_directories(At(name)); }
};

}  // namespace quillmar
