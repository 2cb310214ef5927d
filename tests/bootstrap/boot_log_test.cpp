// The log's fixed lines, and which files at the log's name a run may replace: only logs of
// earlier runs.
#include <gtest/gtest.h>

#include <string>

#include "bootstrap/boot_log.h"
#include "bootstrap/boot_log_lines.h"
#include "platform/log_stream.h"

namespace quillmar {
namespace {

struct LogCase {
  const char* label;     // what the content is
  std::string content;   // the first bytes of the file
  bool earlierLog;       // whether a run may replace it
};

const std::string kStart = std::string(kBootLogFirstLine) + "\r\n";

// Callers read these lines: every other test takes them from boot_log_lines.h, so this table
// is where a changed text shows.
TEST(BootLogLines, TextsAreTheOnesCallersRead) {
  const struct {
    const char* line;
    const char* text;
  } cases[] = {
      {kBootLogFirstLine, "[boot] Quillmar single-file bootstrap start"},
      {kLogUnattendedNoDesktop, "[boot] unattended: no visible desktop, no splash and no box"},
      {kLogUnattendedSilentArgument, "[boot] unattended: silent argument, no splash and no box"},
      {kLogRuntimeDirectoryNotCreated, "[error] runtime directory not created"},
      {kLogWorkerNotStarted, "[error] worker not started"},
      {kLogPackageResourceMissing, "[error] package resource missing"},
      {kLogBadPackageHeader, "[error] bad package header"},
      {kLogUnsupportedPackageFormat, "[error] unsupported package format"},
      {kLogPackageLoaded, "[boot] package loaded"},
      {kLogInflateFailed, "[error] inflate failed"},
      {kLogInflateOk, "[boot] inflate ok"},
      {kLogTarExtractFailed, "[error] tar extract failed"},
      {kLogExtractOk, "[boot] extract ok"},
      {kLogLaunchFailedPrefix, "[error] launch failed (error "},
      {kLogLaunchFailedSuffix, ")"},
      {kLogCoreLaunched, "[boot] core launched"},
      {kLogCoreExited, "[boot] core exited"},
      {kLogInstallerWaitFailed, "[error] installer wait failed"},
      {kLogInstallerExitCodeUnknown, "[error] installer exit code unknown"},
      {kLogOutOfMemory, "[error] out of memory"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.line, c.text);
}

TEST(EarlierBootLog, OnlyLogsOfEarlierRunsMayBeReplaced) {
  const LogCase cases[] = {
      {"empty (a run that ended before its first line)", "", true},
      {"first line only", kStart, true},
      {"whole run", kStart + "[boot] package loaded\r\n[boot] inflate ok\r\n", true},
      {"at the size limit", kStart + std::string(kLogInspectionLimit - kStart.size(), 'x'), true},
      {"one byte over the limit", kStart + std::string(kLogInspectionLimit - kStart.size() + 1, 'x'), false},
      {"first line with LF only", std::string(kBootLogFirstLine) + "\n", false},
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
