// How the POSIX layer carries a descriptor in a handle: the descriptor plus one, so that
// descriptor 0 is not taken for an empty handle. POSIX only.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace quillmar {

template <typename HandleKind>
HandleKind HandleOfDescriptor(int descriptor) {
  return HandleKind(reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor) + 1));
}

template <typename Kind>
int DescriptorOf(Handle<Kind> handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle.value) - 1);
}

}  // namespace quillmar
