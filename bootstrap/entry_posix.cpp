// The host entry point. Without module resources, the package comes from the file named by
// QUILLMAR_PACKAGE_FILE (when set), which stands in for resource 101. The file is mapped, as a
// module's resources are, so its bytes are read in place.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "bootstrap/driver.h"
#include "package/package_header.h"
#include "platform/process_arguments_posix.h"
#include "platform/process_info.h"
#include "platform/resource_table_posix.h"

int main(int argc, char** argv) {
  quillmar::SetPosixArguments(argc, argv);
  if (const char* path = std::getenv("QUILLMAR_PACKAGE_FILE")) {
    int file = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (file >= 0 && fstat(file, &info) == 0 && info.st_size > 0 && info.st_size <= UINT32_MAX) {
      void* bytes = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0);
      if (bytes != MAP_FAILED) {
        quillmar::SetDataResourceForTesting(quillmar::kPackageResourceId, static_cast<const std::uint8_t*>(bytes),
                                            static_cast<std::uint32_t>(info.st_size), true);
      }
    }
    if (file >= 0) close(file);
  }
  return quillmar::RunBootstrap(quillmar::ModuleHandle());
}
