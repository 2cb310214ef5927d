// A fresh directory per fuzz input, with the check that nothing appeared beside the runtime
// directory inside it.
#pragma once

#include <string>

#include "platform/platform_types.h"

namespace quillmar {

struct FuzzSandbox {
  std::string root;              // native path of the sandbox; holds only "rt" (and "rt.lock")
  WideString runtimeDirectory;   // the sandbox's "rt", as the bootstrap names paths
};

// Makes an empty sandbox under $TMPDIR (or /tmp) with "rt" created in it.
FuzzSandbox MakeFuzzSandbox();

// Aborts when anything but "rt" is in the sandbox, then removes the sandbox.
void CheckAndRemoveFuzzSandbox(const FuzzSandbox& sandbox);

}  // namespace quillmar
