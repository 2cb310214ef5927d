// The execution level that an application manifest requests from Windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

constexpr char kAsInvoker[] = "asInvoker";
constexpr char kHighestAvailable[] = "highestAvailable";
constexpr char kRequireAdministrator[] = "requireAdministrator";

// Sets the level attribute of the manifest's requestedExecutionLevel element to `level`
// ("asInvoker", "highestAvailable", "requireAdministrator"), keeping every other byte. False
// with `error` set when the manifest has no such element or attribute.
bool SetRequestedExecutionLevel(std::string* manifest, std::string_view level, std::string* error);

// The value of the manifest's requestedExecutionLevel level attribute; empty when it has none.
std::string RequestedExecutionLevel(const std::string& manifest);

// The level that the application manifest embedded in the exe `image` (RT_MANIFEST) requests;
// empty when the image is no PE image, has no manifest, or its manifest requests no level.
std::string ImageExecutionLevel(const std::vector<std::uint8_t>& image);

}  // namespace quillmar
