// Which files at the log's name a run may replace: only logs of earlier runs.
#include <gtest/gtest.h>

#include <string>

#include "bootstrap/boot_log.h"
#include "platform/log_stream.h"

namespace quillmar {
namespace {

struct LogCase {
  const char* label;     // what the content is
  std::string content;   // the first bytes of the file
  bool earlierLog;       // whether a run may replace it
};

// The CRLF belongs to the required start, so the same text with a bare LF is refused.
const std::string kStart = "[boot] Quillmar single-file bootstrap start\r\n";

TEST(EarlierBootLog, OnlyLogsOfEarlierRunsMayBeReplaced) {
  // The two limit rows pad kStart with 'x' to exactly kLogInspectionLimit bytes and to one more,
  // which pins the limit as inclusive.
  const LogCase cases[] = {
      {"empty (a run that ended before its first line)", "", true},
      {"first line only", kStart, true},
      {"whole run", kStart + "[boot] package loaded\r\n[boot] inflate ok\r\n", true},
      {"at the size limit", kStart + std::string(kLogInspectionLimit - kStart.size(), 'x'), true},
      {"one byte over the limit", kStart + std::string(kLogInspectionLimit - kStart.size() + 1, 'x'), false},
      {"first line with LF only", "[boot] Quillmar single-file bootstrap start\n", false},
      {"first line cut short", "[boot] Quillmar single-file bootstrap", false},
      {"another program's text", "my notes\r\n", false},
      {"first line not first", "x" + kStart, false},
  };
  for (const LogCase& c : cases) EXPECT_EQ(IsEarlierBootLog(c.content), c.earlierLog) << c.label;
}

// One to ten digits may stand between the prefix and ".log": 4294967295, the largest 32-bit value,
// has ten, and the eleven-digit name is refused. The prefix is case-sensitive and nothing may
// follow ".log".
TEST(PerRunLogName, OnlyTheProcessIdFormCounts) {
  const struct {
    const char16_t* name;
    bool perRunLog;
  } cases[] = {
      {u"quillmar_bootstrap_1.log", true},          {u"quillmar_bootstrap_4294967295.log", true},
      {u"quillmar_bootstrap_12345678901.log", false}, {u"quillmar_bootstrap_.log", false},
      {u"quillmar_bootstrap_12x.log", false},       {u"quillmar_bootstrap.log", false},
      {u"quillmar_bootstrap_12.log.txt", false},    {u"Quillmar_bootstrap_12.log", false},
      {u"quillmar_bootstrap_-1.log", false},
  };
  // The name is UTF-16 text, which a narrow stream does not print as text, so a failure shows its
  // length as a hint to the row.
  for (const auto& c : cases) EXPECT_EQ(IsPerRunLogName(c.name), c.perRunLog) << std::u16string(c.name).size();
}

}  // namespace
}  // namespace quillmar
