// A publisher's setup on the host layer, whole runs: the texts set chosen by the user's
// language, runs without a visible desktop or with a silent argument (no splash, no box, the log
// says why), and the setup's location handed on to the installer. The window-station rule
// cannot be shown under Wine (its window station is always visible), so it is shown here,
// through the layer's hook.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bootstrap/boot_log_lines.h"
#include "package/package_header.h"
#include "bootstrap/setup_environment.h"
#include "bootstrap/unattended_run.h"
#include "platform/posix_path.h"
#include "platform/process_arguments_posix.h"
#include "platform/resource_table_posix.h"
#include "platform/user_interface.h"
#include "platform/user_language_posix.h"
#include "platform/window_station_posix.h"
#include "tests/bootstrap/host_run.h"
#include "tests/bootstrap/test_package.h"
#include "texts/texts_resource.h"
#include "tools/pe/silent_arguments.h"
#include "tools/pe/texts_file.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using test::LogOf;
using test::ReadFile;


class PublisherFaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = test::MakeRunTemp("face");
    unsetenv("QUILLMAR_SETUP_PATH");
    unsetenv("QUILLMAR_CALLER_DIRECTORY");
    Arguments({});
  }
  void TearDown() override {
    for (int id : {kPackageResourceId, kTextsResourceId, kSilentArgumentsResourceId}) {
      SetDataResourceForTesting(id, nullptr, 0, false);
    }
    SetVisibleDesktopForTesting(true);
    SetUserInterfaceLanguageForTesting(0x0804);
    AllowUserInterfaceForTesting();
    UseUserTexts(DefaultUserTexts());
    test::RemoveRunTemp(temp_);
  }

  // The setup's own arguments after its program name.
  void Arguments(const std::vector<std::string>& arguments) {
    arguments_ = {"setup"};
    arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
    argv_.clear();
    for (std::string& argument : arguments_) argv_.push_back(argument.data());
    argv_.push_back(nullptr);
    SetPosixArguments(static_cast<int>(arguments_.size()), argv_.data());
  }

  void Resource(int id, const std::vector<std::uint8_t>& bytes) {
    resources_[id] = bytes;
    SetDataResourceForTesting(id, resources_[id].data(), static_cast<std::uint32_t>(resources_[id].size()), true);
  }

  // A package whose stream is damaged: the unpack fails after the header check.
  void DamagedPackage() {
    std::vector<std::uint8_t> package = test::BuildTestPackage(test::BuildTestTar({{"QuillmarInstaller.exe", '0', "x"}}));
    package[package.size() - 5] ^= 0xFF;
    Resource(kPackageResourceId, package);
  }

  void InstallerPackage(std::vector<test::TestEntry> entries) {
    setenv("QUILLMAR_TEST_REPORT", (temp_.string() + ".record").c_str(), 1);
    setenv("QUILLMAR_TEST_EXIT_CODE", "7", 1);
    Resource(kPackageResourceId, test::BuildTestPackage(test::BuildTestTar(entries)));
  }

  void SilentWhen(const std::vector<std::string>& arguments) {
    std::vector<std::u16string> wide;
    std::string error;
    for (const std::string& argument : arguments) ASSERT_TRUE(AddSilentArgument(argument, &wide, &error)) << error;
    Resource(kSilentArgumentsResourceId, BuildSilentArgumentsResource(wide));
  }

  int Run() { return test::RunBootstrapCatchingBoxes(&boxes_); }
  std::string Log() const { return ReadFile(temp_ / "quillmar_bootstrap.log"); }
  std::string Record() const { return ReadFile(temp_.string() + ".record"); }

  fs::path temp_;
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  std::map<int, std::vector<std::uint8_t>> resources_;
  std::string boxes_;
};

TEST_F(PublisherFaceTest, NoVisibleDesktopShowsNoBoxAndTheLogSaysWhy) {
  DamagedPackage();
  SetVisibleDesktopForTesting(false);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(boxes_, "");
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, UnattendedLogLine(UnattendedReason::kNoVisibleDesktop), kLogPackageLoaded,
                          kLogInflateFailed}));
}

TEST_F(PublisherFaceTest, SilentArgumentShowsNoBoxAndTheLogSaysWhy) {
  DamagedPackage();
  SilentWhen({"/S", "--quiet"});
  Arguments({"/d=C:\\x", "/s"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(boxes_, "");
  EXPECT_EQ(Log(), LogOf({kBootLogFirstLine, UnattendedLogLine(UnattendedReason::kSilentArgument), kLogPackageLoaded,
                          kLogInflateFailed}));
}

// Only a whole argument counts: a longer one, one that holds it, or one the package does not
// name leave the run as it was, with its box.
TEST_F(PublisherFaceTest, OnlyAWholeSilentArgumentCounts) {
  SilentWhen({"/S"});
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{{"/Silent"}, {"x/S"}, {"\"/S x\""}, {}}) {
    DamagedPackage();
    Arguments(arguments);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(boxes_, test::kUnpackFailureBox);
  }
  // Without the package's list, no argument makes a run silent.
  SetDataResourceForTesting(kSilentArgumentsResourceId, nullptr, 0, false);
  Arguments({"/S"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(boxes_, test::kUnpackFailureBox);
}

// A silent run still hands every argument to the installer as it came, and returns its code.
TEST_F(PublisherFaceTest, SilentRunPassesEveryArgumentVerbatim) {
  InstallerPackage({{"QuillmarInstaller.exe", '0', ReadFile(QUILLMAR_TEST_INSTALLER)}});
  SilentWhen({"/quiet"});
  Arguments({"/QUIET", "a b", "/S"});
  EXPECT_EQ(Run(), 7);
  EXPECT_EQ(boxes_, "");
  EXPECT_NE(Record().find("cmdline "), std::string::npos);
  EXPECT_NE(Record().find(" /QUIET \"a b\" /S\n"), std::string::npos) << Record();
}

TEST_F(PublisherFaceTest, InstallerInheritsTheSetupsPathAndTheCallersDirectory) {
  InstallerPackage({{"QuillmarInstaller.exe", '0', ReadFile(QUILLMAR_TEST_INSTALLER)}});
  EXPECT_EQ(Run(), 7);
  const std::string own = fs::read_symlink("/proc/self/exe").string();
  EXPECT_NE(Record().find("env QUILLMAR_SETUP_PATH " + own + "\n"), std::string::npos) << Record();
  EXPECT_NE(Record().find("env QUILLMAR_CALLER_DIRECTORY " + fs::current_path().string() + "\n"), std::string::npos)
      << Record();
}

// The sets of a package: English (US) first, German second.
std::vector<std::uint8_t> EnglishAndGerman() {
  TextSet english;
  english.language = 0x0409;
  english.texts[kCaptionText] = u"Example Setup";
  english.texts[kUnpackFailureText] = u"The setup is damaged.";
  english.texts[kLaunchFailureText] = u"Cannot start ({code}, again {code})";
  TextSet german;
  german.language = 0x0407;
  german.texts[kCaptionText] = u"Beispiel-Setup";
  return BuildTextsResource({english, german});
}

struct LanguageCase {
  const char* name;
  std::uint16_t language;
  const char* box;  // the unpack-failure box as the host prints it
};

class TextsByLanguage : public PublisherFaceTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(TextsByLanguage, TheBoxSpeaksTheChosenSet) {
  Resource(kTextsResourceId, EnglishAndGerman());
  DamagedPackage();
  SetUserInterfaceLanguageForTesting(GetParam().language);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(boxes_, GetParam().box);
}

// German leaves the unpack-failure text out: the built-in one stays.
const std::string kGermanBox = "Beispiel-Setup: " + WideToUtf8(kDefaultUnpackFailure) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Table, TextsByLanguage,
    ::testing::Values(LanguageCase{"ExactLanguage", 0x0409, "Example Setup: The setup is damaged.\n"},
                      LanguageCase{"SamePrimaryLanguage", 0x0C07, kGermanBox.c_str()},
                      LanguageCase{"OtherLanguageTakesTheFirstSet", 0x0411, "Example Setup: The setup is damaged.\n"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

TEST_F(PublisherFaceTest, LaunchFailureTextGetsTheErrorCode) {
  Resource(kTextsResourceId, EnglishAndGerman());
  SetUserInterfaceLanguageForTesting(0x0409);
  // A tree without the installer: the start fails with "file not found" (2).
  InstallerPackage({{"readme.txt", '0', "x"}});
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(boxes_, "Example Setup: Cannot start (2, again 2)\n");
}

// A damaged texts resource is not used: the built-in texts stay.
TEST_F(PublisherFaceTest, DamagedTextsKeepTheBuiltInOnes) {
  std::vector<std::uint8_t> texts = EnglishAndGerman();
  texts.resize(texts.size() - 2);  // the last string loses its terminator
  Resource(kTextsResourceId, texts);
  DamagedPackage();
  SetUserInterfaceLanguageForTesting(0x0409);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(boxes_, test::kUnpackFailureBox);
}

}  // namespace
}  // namespace quillmar
