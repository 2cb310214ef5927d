// The Windows packer reads a tree and writes its output below paths of more than MAX_PATH (260)
// characters, as the Linux packer and the bootstrap do. The tree is made with the Win32 calls in
// the \\?\ form, which the C runtime's own path functions do not take.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/packer/minimal_pe.h"
#include "tests/packer/temp_tree.h"
#include "tools/host/long_path_win.h"
#include "tools/cli/pack_command.h"

namespace quillmar {
namespace {

// `base` and `levels` directories of 20 characters each below it, made one by one.
std::filesystem::path MakeDeepDirectory(const std::filesystem::path& base, const std::wstring& stem, int levels) {
  std::filesystem::path path = base;
  for (int i = 0; i < levels; ++i) {
    path /= stem + std::to_wstring(100 + i);
    EXPECT_TRUE(CreateDirectoryW(LongPathForm(path).c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  return path;
}

void WriteLongFile(const std::filesystem::path& path, const std::string& content) {
  const HANDLE file = CreateFileW(LongPathForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
}

void RemoveLongTree(const std::filesystem::path& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((LongPathForm(path) + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveLongTree(path / name);
      } else {
        DeleteFileW(LongPathForm(path / name).c_str());
      }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
  }
  RemoveDirectoryW(LongPathForm(path).c_str());
}

TEST(LongPathTest, TreeAndOutputBeyondMaxPath) {
  TempTree tree;
  const std::filesystem::path runtime = tree.At("runtime");
  tree.MakeDirectory("runtime");
  tree.MakeDirectory("out");
  WriteLongFile(runtime / "QuillmarInstaller.exe", test::MinimalPe());
  const std::filesystem::path deepTree = MakeDeepDirectory(runtime, L"directory_number_", 14);
  WriteLongFile(deepTree / "deep-file.txt", "deep");
  const std::filesystem::path deepOutput = MakeDeepDirectory(tree.At("out"), L"output_directory_", 14);
  ASSERT_GT(LongPathForm(deepTree / "deep-file.txt").size(), 300u);
  const std::filesystem::path output = deepOutput / "package.bin";
  ASSERT_GT(output.native().size(), 280u);

  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const int code = RunPackCommand({tree.At("bin/quillmar-pack"), runtime, "--package-only", output});
  const std::string errors = ::testing::internal::GetCapturedStderr();
  const std::string summary = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0) << errors;
  EXPECT_NE(summary.find("packed 2 files, 14 directories"), std::string::npos) << summary;
  const DWORD attributes = GetFileAttributesW(LongPathForm(output).c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  RemoveLongTree(tree.root);
}

}  // namespace
}  // namespace quillmar
