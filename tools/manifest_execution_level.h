// The execution level that an application manifest requests from Windows.
#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// Sets the level attribute of the manifest's requestedExecutionLevel element to `level`
// ("asInvoker", "highestAvailable", "requireAdministrator"), keeping every other byte. False
// with `error` set when the manifest has no such element or attribute.
bool SetRequestedExecutionLevel(std::string* manifest, std::string_view level, std::string* error);

}  // namespace quillmar
