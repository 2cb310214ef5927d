#include "tests/fuzz/fuzz_sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/posix_path.h"

namespace quillmar {

FuzzSandbox MakeFuzzSandbox() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/quillmar-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::filesystem::create_directory(pattern + "/rt");
  return FuzzSandbox{pattern, FromNativePath(pattern + "/rt")};
}

void CheckAndRemoveFuzzSandbox(const FuzzSandbox& sandbox) {
  for (const auto& item : std::filesystem::directory_iterator(sandbox.root)) {
    std::string name = item.path().filename().string();
    if (name != "rt") {
      std::fprintf(stderr, "written outside the runtime directory: %s\n", item.path().c_str());
      std::abort();
    }
  }
  // Files may have been left read-only or without permissions by nothing here, so a plain
  // recursive removal does.
  std::filesystem::remove_all(sandbox.root);
}

}  // namespace quillmar
