#include "tools/pe/manifest_execution_level.h"

#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"

namespace quillmar {
namespace {

// Finds the quoted value of the level attribute: [*start, *end) between the quotes.
bool FindLevelValue(const std::string& manifest, std::size_t* start, std::size_t* end, std::string* error) {
  const std::size_t element = manifest.find("requestedExecutionLevel");
  const std::size_t elementEnd = element == std::string::npos ? element : manifest.find('>', element);
  if (element == std::string::npos || elementEnd == std::string::npos) {
    *error = "the stub's manifest has no requestedExecutionLevel element";
    return false;
  }
  // The attribute name stands after a blank: "uiAccess" or other attributes never match.
  std::size_t attribute = element;
  while (true) {
    attribute = manifest.find("level", attribute + 1);
    if (attribute == std::string::npos || attribute > elementEnd) {
      *error = "the stub's requestedExecutionLevel element has no level attribute";
      return false;
    }
    const char before = manifest[attribute - 1];
    if (before == ' ' || before == '\t' || before == '\r' || before == '\n') break;
  }
  std::size_t cursor = attribute + 5;
  while (cursor < elementEnd && manifest[cursor] == ' ') ++cursor;
  if (cursor >= elementEnd || manifest[cursor] != '=') {
    *error = "the stub's level attribute has no value";
    return false;
  }
  ++cursor;
  while (cursor < elementEnd && manifest[cursor] == ' ') ++cursor;
  const char quote = cursor < elementEnd ? manifest[cursor] : '\0';
  const std::size_t valueEnd = quote == '"' || quote == '\'' ? manifest.find(quote, cursor + 1) : std::string::npos;
  if (valueEnd == std::string::npos || valueEnd > elementEnd) {
    *error = "the stub's level attribute has no quoted value";
    return false;
  }
  *start = cursor + 1;
  *end = valueEnd;
  return true;
}

}  // namespace

bool SetRequestedExecutionLevel(std::string* manifest, std::string_view level, std::string* error) {
  std::size_t start = 0;
  std::size_t end = 0;
  if (!FindLevelValue(*manifest, &start, &end, error)) return false;
  manifest->replace(start, end - start, level);
  return true;
}

std::string RequestedExecutionLevel(const std::string& manifest) {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string ignored;
  if (!FindLevelValue(manifest, &start, &end, &ignored)) return {};
  return manifest.substr(start, end - start);
}

std::string ImageExecutionLevel(const std::vector<std::uint8_t>& image) {
  PeImage pe;
  std::string ignored;
  std::vector<ResourceItem> items;
  if (!ParsePeImage(image, &pe, &ignored) || !ReadResourceItems(image, pe, &items, &ignored)) return {};
  for (const ResourceItem& item : items) {
    if (!item.type.name.empty() || item.type.id != kResourceTypeManifest) continue;
    const std::string level = RequestedExecutionLevel(std::string(item.data.begin(), item.data.end()));
    if (!level.empty()) return level;
  }
  return {};
}

}  // namespace quillmar
