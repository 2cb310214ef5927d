// SystemPaths (file_system.h), written once for both sides of the layer: every path in the form
// the system takes it, ended by a NUL, one after another in one text; a path's number is where
// its text starts, so an operation on a listed path finds it without requesting memory. Included
// by the one file of each side that implements file_system.h, after the side's path header has
// named the unit of its form (SystemPathUnit) and the form itself (SystemPathForm).
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_system.h"

namespace quillmar {

struct SystemPaths {
  std::basic_string<SystemPathUnit> text;  // every path, each ended by a NUL
};

SystemPaths* CreateSystemPaths() { return new SystemPaths; }

void DestroySystemPaths(SystemPaths* paths) { delete paths; }

std::size_t AddSystemPath(SystemPaths* paths, const WideString& path) {
  const std::size_t start = paths->text.size();
  paths->text += SystemPathForm(path);
  paths->text += SystemPathUnit(0);
  return start;
}

namespace {

// The listed path number `index`, in place: making its parents changes it there for a while.
SystemPathUnit* ListedPath(SystemPaths* paths, std::size_t index) { return &paths->text[index]; }

}  // namespace
}  // namespace quillmar
