// The raw bytes of a module's RT_RCDATA resource.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

struct ResourceBytes {
  const std::uint8_t* data;  // first byte, read only, valid for the life of the process; may be null
  std::uint32_t size;        // number of bytes
};

// Looks up RT_RCDATA resource `id` of `module`. Windows: FindResourceW, LoadResource,
// SizeofResource, LockResource. POSIX: the resource table linked into the program
// (see resource_table_posix.h). Returns false when no such resource exists; a resource that exists
// but cannot be locked yields true with a null `data`.
bool FindDataResource(ModuleHandle module, int id, ResourceBytes* out);

}  // namespace quillmar
