#include "platform/simple_uppercase.h"

#include <algorithm>
#include <iterator>

namespace quillmar {
namespace {

struct CasePair {
  char16_t unit;   // a UTF-16 unit with an uppercase of its own
  char16_t upper;  // that uppercase
};

// Ascending by unit; made by make-simple-uppercase-table.
constexpr CasePair kSimpleUppercase[] = {
#include "platform/simple_uppercase_table.inc"
};

}  // namespace

char16_t SimpleUppercase(char16_t unit) {
  const auto found = std::lower_bound(std::begin(kSimpleUppercase), std::end(kSimpleUppercase), unit,
                                      [](const CasePair& pair, char16_t value) { return pair.unit < value; });
  return found != std::end(kSimpleUppercase) && found->unit == unit ? found->upper : unit;
}

}  // namespace quillmar
