// The host entry point. Without module resources, the package comes from the file named by
// QUILLMAR_PACKAGE_FILE (when set), which stands in for resource 101.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bootstrap/driver.h"
#include "bootstrap/package_container.h"
#include "platform/process_info.h"
#include "platform/resource_table.h"

int main(int argc, char** argv) {
  quillmar::SetPosixArguments(argc, argv);
  static std::vector<std::uint8_t> package;
  if (const char* path = std::getenv("QUILLMAR_PACKAGE_FILE")) {
    if (FILE* file = std::fopen(path, "rb")) {
      std::uint8_t chunk[65536];
      size_t got;
      while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) package.insert(package.end(), chunk, chunk + got);
      std::fclose(file);
      quillmar::SetDataResourceForTesting(quillmar::kPackageResourceId, package.data(),
                                          static_cast<std::uint32_t>(package.size()), true);
    }
  }
  return quillmar::RunBootstrap(nullptr);
}
