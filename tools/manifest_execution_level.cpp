/*
 * Edits the manifest as plain text, without an XML parser: it finds the element, then its level
 * attribute, then the quoted value, and replaces only what lies between the quotes. Each search is
 * bounded by the element's closing '>', and the string is changed only after all checks have
 * passed, so a failure leaves it as it was.
 */
#include "tools/manifest_execution_level.h"

namespace quillmar {

bool SetRequestedExecutionLevel(std::string* manifest, std::string_view level, std::string* error) {
  const std::size_t element = manifest->find("requestedExecutionLevel");
  const std::size_t elementEnd = element == std::string::npos ? element : manifest->find('>', element);
  if (element == std::string::npos || elementEnd == std::string::npos) {
    *error = "the stub's manifest has no requestedExecutionLevel element";
    return false;
  }
  // The attribute name stands after a blank: "uiAccess" or other attributes never match.
  std::size_t attribute = element;
  // The search starts past the element's first character, so `attribute - 1` is a valid index. It
  // is case-sensitive, so the "Level" in the element's own name does not match.
  while (true) {
    attribute = manifest->find("level", attribute + 1);
    if (attribute == std::string::npos || attribute > elementEnd) {
      *error = "the stub's requestedExecutionLevel element has no level attribute";
      return false;
    }
    const char before = (*manifest)[attribute - 1];
    if (before == ' ' || before == '\t' || before == '\r' || before == '\n') break;
  }
  // Skips the five letters of "level".
  std::size_t cursor = attribute + 5;
  while (cursor < elementEnd && (*manifest)[cursor] == ' ') ++cursor;
  if (cursor >= elementEnd || (*manifest)[cursor] != '=') {
    *error = "the stub's level attribute has no value";
    return false;
  }
  ++cursor;
  while (cursor < elementEnd && (*manifest)[cursor] == ' ') ++cursor;
  const char quote = cursor < elementEnd ? (*manifest)[cursor] : '\0';
  // The closing quote must be the same character as the opening one.
  const std::size_t valueEnd = quote == '"' || quote == '\'' ? manifest->find(quote, cursor + 1) : std::string::npos;
  if (valueEnd == std::string::npos || valueEnd > elementEnd) {
    *error = "the stub's level attribute has no quoted value";
    return false;
  }
  // With level="asInvoker", `cursor` is on the opening quote and `valueEnd` on the closing one, 10
  // further, so 9 characters are replaced. `level` goes in unescaped.
  manifest->replace(cursor + 1, valueEnd - cursor - 1, level);
  return true;
}

}  // namespace quillmar
