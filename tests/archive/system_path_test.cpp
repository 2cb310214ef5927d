// The form in which the Windows layer hands paths to the system.
#include "platform/system_path_win.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmar {
namespace {

// Copies unit by unit, which keeps the text intact because wchar_t is 16 bits on Windows.
std::wstring Wide(const WideString& text) { return std::wstring(text.begin(), text.end()); }

TEST(SystemPath, ShortPathsPassAsTheyAre) {
  EXPECT_EQ(ToSystemPath(u"C:\\Temp\\QuillmarInstaller_Runtime\\a/./b"),
            L"C:\\Temp\\QuillmarInstaller_Runtime\\a/./b");
  EXPECT_EQ(ToSystemPath(u"relative\\name"), L"relative\\name");
}

TEST(SystemPath, LongDrivePathTakesTheExtendedFormWithoutEmptyOrDotComponents) {
  const WideString deep(300, u'd');
  EXPECT_EQ(ToSystemPath(u"C:\\Temp\\rt\\\\" + deep + u"/./x\\"), L"\\\\?\\C:\\Temp\\rt\\" + Wide(deep) + L"\\x");
}

TEST(SystemPath, LongNetworkPathTakesTheExtendedNetworkForm) {
  const WideString deep(300, u'd');
  EXPECT_EQ(ToSystemPath(u"\\\\server\\share\\" + deep), L"\\\\?\\UNC\\server\\share\\" + Wide(deep));
}

// "C:\" plus 244 letters is 247 characters and passes unchanged; one more reaches 248, where
// CreateDirectoryW stops accepting plain paths.
TEST(SystemPath, LimitIsTheDirectoryCreationLimit) {
  const WideString at247 = u"C:\\" + WideString(244, u'a');
  const WideString at248 = at247 + u"b";
  EXPECT_EQ(ToSystemPath(at247), Wide(at247));
  EXPECT_EQ(ToSystemPath(at248), L"\\\\?\\" + Wide(at248));
}

// At 307 characters this is over the limit, yet no second prefix may be added.
TEST(SystemPath, LongPathAlreadyExtendedIsLeftAlone) {
  const WideString extended = u"\\\\?\\C:\\" + WideString(300, u'e');
  EXPECT_EQ(ToSystemPath(extended), Wide(extended));
}

}  // namespace
}  // namespace quillmar
