/*
 * Serves resources from an in-process map keyed by id alone, the module being ignored; the setter
 * and the lookup take the same lock.
 */
#include "platform/package_resource.h"

#include <map>
#include <mutex>

#include "platform/resource_table_posix.h"

namespace quillmar {
namespace {

std::mutex g_resourceLock;
std::map<int, ResourceBytes>& Resources() {
  static std::map<int, ResourceBytes> resources;
  return resources;
}

}  // namespace

// Stores the pointer, not a copy, so the bytes must outlive every use of a lookup's result.
void SetDataResourceForTesting(int id, const std::uint8_t* data, std::uint32_t size, bool present) {
  std::lock_guard<std::mutex> hold(g_resourceLock);
  if (present) {
    Resources()[id] = ResourceBytes{data, size};
  } else {
    Resources().erase(id);
  }
}

bool FindDataResource(ModuleHandle, int id, ResourceBytes* out) {
  std::lock_guard<std::mutex> hold(g_resourceLock);
  auto found = Resources().find(id);
  if (found == Resources().end()) return false;
  *out = found->second;
  return true;
}

}  // namespace quillmar
