// What the launch refuses before it asks the system: paths and command lines beyond the limits
// of CreateProcessW, each at its boundary.
#include <gtest/gtest.h>

#include <string>

#include "bootstrap/installer_launch.h"
#include "platform/system_limits.h"

namespace quillmar {
namespace {

struct ObstacleCase {
  const char* name;
  size_t installerPath;     // length of the installer path
  size_t runtimeDirectory;  // length of the current directory
  size_t commandLine;       // length of the command line, terminator not counted
  std::uint32_t expected;   // 0: nothing stands in the way
  friend void PrintTo(const ObstacleCase& c, std::ostream* out) { *out << c.name; }
};

class LaunchObstacleTest : public ::testing::TestWithParam<ObstacleCase> {};

TEST_P(LaunchObstacleTest, RefusesWhatTheSystemCouldNotTake) {
  const ObstacleCase& c = GetParam();
  EXPECT_EQ(LaunchObstacle(WideString(c.installerPath, u'i'), WideString(c.runtimeDirectory, u'd'),
                           WideString(c.commandLine, u'c')),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, LaunchObstacleTest,
    ::testing::Values(
        ObstacleCase{"ShortEverything", 60, 38, 62, 0},
        ObstacleCase{"InstallerPathFillsMaxPath", kMaxPath - 1, 237, kMaxPath + 1, 0},
        ObstacleCase{"InstallerPathOneOver", kMaxPath, 238, kMaxPath + 2, kErrorFilenameExceedsRange},
        ObstacleCase{"CurrentDirectoryWithRoomForItsSeparator", 100, kMaxPath - 2, 102, 0},
        ObstacleCase{"CurrentDirectoryWithoutThatRoom", 100, kMaxPath - 1, 102, kErrorFilenameExceedsRange},
        ObstacleCase{"CommandLineFillsTheLimit", 100, 78, kCommandLineLimit - 1, 0},
        ObstacleCase{"CommandLineOneOver", 100, 78, kCommandLineLimit, kErrorFilenameExceedsRange},
        ObstacleCase{"CommandLineFarOver", 100, 78, 4 * kCommandLineLimit, kErrorFilenameExceedsRange}),
    [](const ::testing::TestParamInfo<ObstacleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillmar
