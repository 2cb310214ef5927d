#include "platform/package_resource.h"

#include <windows.h>

namespace quillmar {

bool FindDataResource(ModuleHandle module, int id, ResourceBytes* out) {
  HMODULE handle = static_cast<HMODULE>(module.value);
  HRSRC info = FindResourceW(handle, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (info == nullptr) return false;
  HGLOBAL loaded = LoadResource(handle, info);
  out->size = SizeofResource(handle, info);
  out->data = static_cast<const std::uint8_t*>(LockResource(loaded));
  return true;
}

}  // namespace quillmar
