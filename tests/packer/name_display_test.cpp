// Names in messages: control characters and bytes that are no UTF-8 are shown as escapes.
#include "tools/tree/name_display.h"

#include <gtest/gtest.h>

namespace quillmar {
namespace {

TEST(NameDisplayTest, EscapesWhatATerminalWouldActOnOrCouldNotShow) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"setup/data.bin", "setup/data.bin"},
      {"数据/说明.txt", "数据/说明.txt"},
      {std::string("a\x01", 2) + "b", "a\\x01b"},
      {"tab\there", "tab\\x09here"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"del\x7f", "del\\x7f"},
      {"next\xc2\x85line", "next\\xc2\\x85line"},  // U+0085, a C1 control
      {"bad\xff.txt", "bad\\xff.txt"},
      {"cut\xe6\x95", "cut\\xe6\\x95"},            // a sequence cut short
      {"\xc0\xaf", "\\xc0\\xaf"},                  // an overlong '/'
      {"back\\slash", "back\\\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayName(c.name), c.shown) << c.shown;
  EXPECT_EQ(QuotedName("a\x02"), "\"a\\x02\"");
  EXPECT_EQ(DisplayPath("C:\\setups\\new\x01\xff"), "C:\\setups\\new\\x01\\xff");
}

}  // namespace
}  // namespace quillmar
