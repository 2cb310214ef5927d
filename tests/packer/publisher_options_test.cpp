// The publisher's options of the packer: --texts, --theme, --silent-when and --version-language
// on the command line, and what they and --version-info make of the setup's resources, version
// resource and manifest, on the stub's own resources when it is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bootstrap/unattended_run.h"
#include "splash/splash_theme.h"
#include "texts/texts_resource.h"
#include "tests/packer/temp_tree.h"
#include "tools/cli/pack_command.h"
#include "tools/host/host_io.h"
#include "tools/cli/pack_options.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/product_identity.h"
#include "tools/pe/silent_arguments.h"
#include "tools/pe/resource_tree.h"
#include "tools/pe/stub_embedding.h"
#include "tools/pe/version_resource.h"

namespace quillmar {
namespace {

using Arguments = std::vector<std::filesystem::path>;

// Puts a program name in front of the arguments, so that a case lists only what a user types after
// the command. The list is taken by value, which keeps this insertion away from the caller's copy.
bool Parse(Arguments arguments, PackOptions* options, std::string* error) {
  arguments.insert(arguments.begin(), "quillmar-pack");
  return ParsePackOptions(arguments, options, error);
}

// Mixes the two spellings of an option, value as the next argument and value after '=', because
// both must fill the same fields and keep the order of the command line.
TEST(PublisherOptions, AreReadInOrderAndRepeatable) {
  PackOptions options;
  std::string error;
  // In "--texts=zh-CN=t/zh=1.txt" the first '=' ends the option and the next one ends the
  // language. The rest is the file, so its own '=' stays in the path "t/zh=1.txt".
  ASSERT_TRUE(Parse({"dir", "-o", "Setup.exe", "--texts", "en-US=en.txt", "--texts=zh-CN=t/zh=1.txt", "--silent-when", "/S",
                     "--silent-when=--quiet", "--silent-when", std::filesystem::path(u8"/安静"), "--version-language", "0409",
                     "--version-info", "InternalName=ex"},
                    &options, &error))
      << error;
  ASSERT_EQ(options.texts.size(), 2u);
  // The language is stored as its Windows number, whatever the spelling: en-US is 0x0409 and zh-CN
  // is 0x0804.
  EXPECT_EQ(options.texts[0].first, 0x0409);
  EXPECT_EQ(options.texts[0].second, std::filesystem::path("en.txt"));
  EXPECT_EQ(options.texts[1].first, 0x0804);
  EXPECT_EQ(options.texts[1].second, std::filesystem::path("t/zh=1.txt"));
  // Silent arguments are kept as UTF-16 in the order given. The third one shows that text beyond
  // ASCII survives the way through a path.
  EXPECT_EQ(options.silentWhen, (std::vector<std::u16string>{u"/S", u"--quiet", u"/安静"}));
  // "0409" is read as hexadecimal digits and gives the same number as the name en-US.
  EXPECT_EQ(options.versionLanguage, 0x0409);
}

struct RefusedCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* name;
  Arguments arguments;
  // A fragment of the expected message, not the whole, so a row pins the cause without fixing all
  // the wording.
  std::string reason;
};

class RefusedPublisherOptions : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPublisherOptions, SayWhy) {
  PackOptions options;
  std::string error;
  // A directory and an output file come first, so what a row adds is what gets refused. The search
  // for the reason then makes sure that the failure is not for some other cause.
  Arguments arguments = {"dir", "-o", "a.exe"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  EXPECT_FALSE(Parse(arguments, &options, &error));
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedPublisherOptions,
    ::testing::Values(
        RefusedCase{"TextsWithoutFile", {"--texts", "en-US"}, "--texts takes LANG=FILE"},
        RefusedCase{"TextsWithEmptyFile", {"--texts", "en-US="}, "--texts takes LANG=FILE"},
        RefusedCase{"TextsUnknownLanguage", {"--texts", "klingon=k.txt"}, "with LANG a language such as en-US"},
        RefusedCase{"TextsLanguageTwice", {"--texts", "en-US=a.txt", "--texts", "0409=b.txt"}, "names language 0409 twice"},
        RefusedCase{"VersionLanguageUnknown", {"--version-language", "04x9"}, "--version-language takes a language"},
        RefusedCase{"VersionLanguageTwice", {"--version-language", "de", "--version-language", "fr"}, "given more than once"},
        RefusedCase{"ThemeTwice", {"--theme", "a.txt", "--theme=b.txt"}, "option --theme is given more than once"},
        RefusedCase{"ThemeWithoutFile", {"--theme"}, "option --theme needs a value"},
        RefusedCase{"SilentEmpty", {"--silent-when="}, "--silent-when takes a non-empty argument"},
        RefusedCase{"SilentTwice", {"--silent-when", "/S", "--silent-when", "/S"}, "--silent-when /S is given more than once"},
        RefusedCase{"SilentControl", {"--silent-when", "/S\t"}, "no control characters"},
        RefusedCase{"SilentTooLong", {"--silent-when", std::string(257, 'x')}, "at most 256"},
        RefusedCase{"InternalNameTwice", {"--version-info", "InternalName=a", "--version-info", "InternalName=b"},
                    "InternalName is given more than once"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Bytes that are not UTF-8 reach the packer only on the host (Windows hands it UTF-16).
TEST(PublisherOptions, SilentArgumentThatIsNotUtf8IsRefused) {
  std::vector<std::u16string> arguments;
  std::string error;
  // The byte 0xFF occurs in no valid UTF-8 text. The function is called directly, without a
  // command line, so the raw byte reaches the conversion on any system.
  EXPECT_FALSE(AddSilentArgument("/\xff", &arguments, &error));
  EXPECT_NE(error.find("--silent-when takes UTF-8"), std::string::npos) << error;
  // A refused argument must not leave a partly converted entry in the list.
  EXPECT_TRUE(arguments.empty());
}

TEST(PublisherOptions, ConcernTheExeOnly) {
  for (const char* option : {"--texts=en=a.txt", "--silent-when=/S", "--version-language=de", "--theme=t.txt"}) {
    PackOptions options;
    std::string error;
    EXPECT_FALSE(Parse({"dir", "--package-only", "p.bin", option}, &options, &error)) << option;
    EXPECT_NE(error.find("makes no sense with --package-only"), std::string::npos) << error;
  }
}

// Returns the first value stored under the key. A missing key gives "(none)" and not an empty
// string, so a failed comparison tells an absent string from an empty one.
std::u16string Value(const ProductIdentity& identity, const std::string& key) {
  for (const auto& [name, value] : identity.versionStrings) {
    if (name == key) return value;
  }
  return u"(none)";
}

TEST(ProductIdentity, WithoutVersionOptionsNothingChanges) {
  // The -1 means that no version language was given. With no version strings either, even the
  // output name adds nothing, and the empty fields tell the embedding step to leave the stub's
  // resources alone.
  const ProductIdentity identity = MakeProductIdentity({}, -1, "out/Setup.exe");
  EXPECT_TRUE(identity.versionStrings.empty());
  EXPECT_EQ(identity.versionLanguage, -1);
  EXPECT_EQ(identity.manifestDescription, "");
  EXPECT_EQ(identity.manifestAssemblyName, "");
}

TEST(ProductIdentity, DefaultsFollowTheProductAndTheOutput) {
  const ProductIdentity identity =
      MakeProductIdentity({{"ProductName", "Ex & <Co> \"Tool\" 2"}, {"FileVersion", "2.5.0.1"}}, -1, "out/My Setup.exe");
  EXPECT_EQ(Value(identity, "OriginalFilename"), u"My Setup.exe");
  EXPECT_EQ(Value(identity, "InternalName"), u"My Setup");
  EXPECT_EQ(Value(identity, "FileDescription"), u"Ex & <Co> \"Tool\" 2");
  EXPECT_EQ(Value(identity, "ProductVersion"), u"2.5.0.1");
  EXPECT_EQ(Value(identity, "CompanyName"), u"(none)");
  EXPECT_EQ(identity.versionStringsRemoved, std::vector<std::string>{"CompanyName"});
  EXPECT_EQ(identity.manifestDescription, "Ex &amp; &lt;Co&gt; &quot;Tool&quot; 2");
  EXPECT_EQ(identity.manifestAssemblyName, "Ex.Co.Tool.2");
  EXPECT_EQ(identity.manifestAssemblyVersion, "2.5.0.1");
}

// Any one field given: the others name the product (the output's name), never the toolkit;
// the manifest's assembly version is the FileVersion in four numbers.
TEST(ProductIdentity, OneFieldAloneNamesTheProduct) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> given;
    const char16_t* productName;
    const char16_t* fileVersion;  // (none): the stub's stays
    std::string assemblyName;
    std::string assemblyVersion;  // empty: the stub's stays
  };
  const Case cases[] = {
      {{{"FileVersion", "2.5"}}, u"Example-Setup", u"2.5", "Example-Setup", "2.5.0.0"},
      {{{"ProductVersion", "3.1.4"}}, u"Example-Setup", u"3.1.4", "Example-Setup", "3.1.4.0"},
      {{{"CompanyName", "Example Co"}}, u"Example-Setup", u"(none)", "Example-Setup", ""},
      {{{"ProductName", "部署"}}, u"部署", u"(none)", "Example-Setup", ""},
  };
  for (const Case& c : cases) {
    const ProductIdentity identity = MakeProductIdentity(c.given, -1, "dist/Example-Setup.exe");
    EXPECT_EQ(Value(identity, "ProductName"), c.productName);
    EXPECT_EQ(Value(identity, "FileDescription"), c.productName);
    EXPECT_EQ(Value(identity, "FileVersion"), c.fileVersion);
    EXPECT_EQ(identity.manifestAssemblyName, c.assemblyName);
    EXPECT_EQ(identity.manifestAssemblyVersion, c.assemblyVersion);
    const bool companyGiven = c.given[0].first == "CompanyName";
    EXPECT_EQ(identity.versionStringsRemoved.empty(), companyGiven);
  }
}

TEST(ProductIdentity, GivenValuesWin) {
  const ProductIdentity identity =
      MakeProductIdentity({{"FileVersion", "3"}, {"ProductVersion", "3.1"}, {"ProductName", "P"}, {"FileDescription", "D"},
                           {"OriginalFilename", "o.exe"}, {"InternalName", "i"}},
                          0x0407, "Setup.exe");
  EXPECT_EQ(Value(identity, "ProductVersion"), u"3.1");
  EXPECT_EQ(Value(identity, "FileDescription"), u"D");
  EXPECT_EQ(Value(identity, "OriginalFilename"), u"o.exe");
  EXPECT_EQ(Value(identity, "InternalName"), u"i");
  EXPECT_EQ(identity.versionStrings.size(), 6u);
  EXPECT_EQ(identity.manifestAssemblyVersion, "3.0.0.0");
  EXPECT_EQ(identity.versionLanguage, 0x0407);
  // A version language alone still gives the file its own names.
  EXPECT_EQ(Value(MakeProductIdentity({}, 0x0409, "S.exe"), "OriginalFilename"), u"S.exe");
}

// Traces the rules for the name: letters, digits, '.', '-' and '_' stay, other characters act as
// separators that turn into a dot, and dots at either end are dropped. "  ..Ä b_c..  " therefore
// shrinks to "b_c".
TEST(ProductIdentity, AssemblyNames) {
  EXPECT_EQ(AssemblyNameOf("My Product"), "My.Product");
  EXPECT_EQ(AssemblyNameOf("  ..Ä b_c..  "), "b_c");
  EXPECT_EQ(AssemblyNameOf("v1.2-beta"), "v1.2-beta");
  // Nothing usable is left of this name, so the result is empty. SetManifestProduct takes empty
  // values as nothing to change, as the next test shows.
  EXPECT_EQ(AssemblyNameOf("部署"), "");
  // The name is cut to 100 characters.
  EXPECT_EQ(AssemblyNameOf(std::string(300, 'a')).size(), 100u);
}

TEST(ProductIdentity, ManifestKeepsEveryOtherByte) {
  const std::string before =
      "<assembly><assemblyIdentity type=\"win32\" name=\"Quillmar.Bootstrap\" version=\"1.0.0.0\"/>\n"
      "  <description>Quillmar single-file bootstrap</description><x name=\"keep\"/></assembly>";
  std::string manifest = before;
  std::string error;
  ASSERT_TRUE(SetManifestProduct(&manifest, "Ex &amp; Co", "Ex.Co", "2.5.0.1", &error)) << error;
  EXPECT_EQ(manifest,
            "<assembly><assemblyIdentity type=\"win32\" name=\"Ex.Co\" version=\"2.5.0.1\"/>\n"
            "  <description>Ex &amp; Co</description><x name=\"keep\"/></assembly>");
  manifest = before;
  ASSERT_TRUE(SetManifestProduct(&manifest, "", "", "", &error));
  EXPECT_EQ(manifest, before);
  std::string bare = "<assembly/>";
  EXPECT_FALSE(SetManifestProduct(&bare, "d", "", "", &error));
  EXPECT_FALSE(SetManifestProduct(&bare, "", "n", "", &error));
  EXPECT_FALSE(SetManifestProduct(&bare, "", "", "1.0.0.0", &error));
  EXPECT_NE(error.find("no assemblyIdentity version"), std::string::npos) << error;
}

// The real stub: the version resource and manifest of a setup that names its product, and one
// that names nothing (byte for byte the stub's).
class ProductOnTheStub : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the tests below can rely on stub_
  // being filled.
  void SetUp() override {
    std::string error;
    if (!ReadWholeFile(QUILLMAR_TEST_STUB, &stub_, &error)) GTEST_SKIP() << "no stub: " << QUILLMAR_TEST_STUB;
  }

  // Uses EXPECT and not ASSERT because ASSERT can only leave a function that returns void. After a
  // failed parse the test goes on with whatever items were read.
  static std::vector<ResourceItem> Items(const std::vector<std::uint8_t>& image) {
    PeImage pe;
    std::string error;
    std::vector<ResourceItem> items;
    EXPECT_TRUE(ParsePeImage(image, &pe, &error)) << error;
    EXPECT_TRUE(ReadResourceItems(image, pe, &items, &error)) << error;
    return items;
  }

  // Matches resources whose type and name are both numbers; an entry named by a string is passed
  // over even if its id happens to agree. The language is not compared, so the first match wins.
  // The result points into items and is valid only as long as that vector lives unchanged.
  static const ResourceItem* Find(const std::vector<ResourceItem>& items, std::uint32_t type, std::uint32_t id) {
    for (const ResourceItem& item : items) {
      if (item.type.name.empty() && item.type.id == type && item.name.name.empty() && item.name.id == id) return &item;
    }
    return nullptr;
  }

  std::vector<std::uint8_t> stub_;
  // The standard error output of the latest pack run, replaced by each run.
  std::string errors_;
};

TEST_F(ProductOnTheStub, NamesTheProductEverywhere) {
  const ProductIdentity identity =
      MakeProductIdentity({{"ProductName", "Example Tool"}, {"FileVersion", "2.5.0.1"}}, 0x0409, "Example-Setup.exe");
  EmbedOptions options;
  // The identity is handed over field by field, since EmbedPackage knows nothing of
  // ProductIdentity. A new field there has to be copied here as well to be tested.
  options.versionStrings = identity.versionStrings;
  options.versionLanguage = identity.versionLanguage;
  options.manifestDescription = identity.manifestDescription;
  options.manifestAssemblyName = identity.manifestAssemblyName;
  // Any four bytes will do, because embedding only has to carry them through unchanged; the end of
  // this test compares them.
  options.dataResources.emplace_back(kTextsResourceId, std::vector<std::uint8_t>{1, 2, 3, 4});
  EmbedResult result;
  std::string error;
  ASSERT_TRUE(EmbedPackage(stub_, {9, 9}, options, &result, &error)) << error;
  const std::vector<ResourceItem> items = Items(result.image);

  const ResourceItem* version = Find(items, kResourceTypeVersion, 1);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(VersionLanguage(version->data), 0x0409);
  std::vector<std::pair<std::u16string, std::u16string>> strings;
  ASSERT_TRUE(ReadVersionStrings(version->data, &strings, &error));
  // Looks up the strings read back from the finished image, not those of the identity, so the
  // writing and the reading of the resource are both covered.
  auto value = [&](const std::u16string& key) {
    for (const auto& [name, text] : strings) {
      if (name == key) return text;
    }
    return std::u16string(u"(none)");
  };
  EXPECT_EQ(value(u"ProductName"), u"Example Tool");
  EXPECT_EQ(value(u"FileDescription"), u"Example Tool");
  EXPECT_EQ(value(u"ProductVersion"), u"2.5.0.1");
  EXPECT_EQ(value(u"OriginalFilename"), u"Example-Setup.exe");
  EXPECT_EQ(value(u"InternalName"), u"Example-Setup");

  const ResourceItem* manifest = Find(items, kResourceTypeManifest, 1);
  ASSERT_NE(manifest, nullptr);
  const std::string text(manifest->data.begin(), manifest->data.end());
  EXPECT_NE(text.find("<description>Example Tool</description>"), std::string::npos) << text;
  EXPECT_NE(text.find("name=\"Example.Tool\""), std::string::npos) << text;
  // The stub's name must be gone from both places, the description and the assembly identity; one
  // forgotten replacement would leave it in the text.
  EXPECT_EQ(text.find("Quillmar"), std::string::npos) << text;

  const ResourceItem* texts = Find(items, kResourceTypeRcData, kTextsResourceId);
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(texts->data, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST_F(ProductOnTheStub, WithoutOptionsTheResourcesAreTheStubsOwn) {
  EmbedResult result;
  std::string error;
  ASSERT_TRUE(EmbedPackage(stub_, {9, 9}, EmbedOptions(), &result, &error)) << error;
  const std::vector<ResourceItem> before = Items(stub_);
  const std::vector<ResourceItem> after = Items(result.image);
  for (std::uint32_t type : {kResourceTypeVersion, kResourceTypeManifest}) {
    ASSERT_NE(Find(after, type, 1), nullptr);
    EXPECT_EQ(Find(after, type, 1)->data, Find(before, type, 1)->data);
  }
  for (int id : {kTextsResourceId, kSilentArgumentsResourceId, kSplashThemeResourceId}) {
    EXPECT_EQ(Find(after, kResourceTypeRcData, id), nullptr) << id;
  }
}

// The whole pack: texts files and silent arguments end up as the setup's resources, read as the
// bootstrap reads them; a bad texts file stops the pack before anything is written.
TEST_F(ProductOnTheStub, PackCarriesTextsAndSilentArguments) {
  TempTree tree;
  // The stub's bytes double as the installer, since the runtime tree needs a regular file of that
  // name at its root.
  std::string installer(stub_.begin(), stub_.end());
  tree.Write("runtime/QuillmarInstaller.exe", installer);
  tree.Write("en.txt", "caption = Example\nlaunch_failure = no ({code})\n");
  tree.Write("bad.txt", "caption = Example\ncolour = blue\n");
  const std::filesystem::path setup = tree.At("Setup.exe");
  // Both runs write to the same setup path. The run with the bad file therefore has to come first:
  // after a good run the check that no setup exists would fail for the wrong reason.
  auto pack = [&](const std::string& texts) {
    // Each capture has to be ended by GetCapturedStderr before another may begin, which is why
    // both calls stand in this one function.
    testing::internal::CaptureStderr();
    const int code = RunPackCommand({"quillmar-pack", tree.At("runtime"), "-o", setup, "--stub", QUILLMAR_TEST_STUB, "--quiet",
                                     "--texts", "en-US=" + tree.At(texts).string(), "--silent-when", "/S"});
    errors_ = testing::internal::GetCapturedStderr();
    return code;
  };

  EXPECT_EQ(pack("bad.txt"), 1);
  EXPECT_NE(errors_.find("bad.txt cannot be used: line 2: unknown key \"colour\""), std::string::npos) << errors_;
  EXPECT_FALSE(std::filesystem::exists(setup));

  ASSERT_EQ(pack("en.txt"), 0) << errors_;
  std::vector<std::uint8_t> image;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(setup, &image, &error)) << error;
  const std::vector<ResourceItem> items = Items(image);
  const ResourceItem* texts = Find(items, kResourceTypeRcData, kTextsResourceId);
  const ResourceItem* silent = Find(items, kResourceTypeRcData, kSilentArgumentsResourceId);
  ASSERT_NE(texts, nullptr);
  ASSERT_NE(silent, nullptr);
  UserTexts chosen = DefaultUserTexts();
  // 0x0411 is Japanese, while the setup holds only texts for 0x0409. The call still succeeds, so a
  // single set also serves users of another language.
  ASSERT_TRUE(ChooseTextSet(texts->data.data(), static_cast<std::uint32_t>(texts->data.size()), 0x0411, &chosen));
  EXPECT_EQ(std::u16string(chosen.text[kCaptionText]), u"Example");
  EXPECT_EQ(std::u16string(chosen.text[kLaunchFailureText]), u"no ({code})");
  // en.txt does not name this text, so the default that chosen was filled with beforehand must
  // remain.
  EXPECT_EQ(chosen.text[kSplashTitleText], DefaultUserTexts().text[kSplashTitleText]);
  // 12 is the length of the command line in UTF-16 units. The setup was packed with "/S" and is
  // asked about "/s", so letter case does not matter; "/q" in the next check was never packed and
  // must not match.
  EXPECT_TRUE(HasSilentArgument(u"Setup.exe /s", 12, silent->data.data(), static_cast<std::uint32_t>(silent->data.size())));
  EXPECT_FALSE(HasSilentArgument(u"Setup.exe /q", 12, silent->data.data(), static_cast<std::uint32_t>(silent->data.size())));
}

// --theme: the file's colours end up as the theme resource, read as the bootstrap reads it, and
// --list shows them; a bad theme file stops the pack before anything is written.
TEST_F(ProductOnTheStub, PackCarriesTheThemeAndListShowsIt) {
  TempTree tree;
  tree.Write("runtime/QuillmarInstaller.exe", std::string(stub_.begin(), stub_.end()));
  tree.Write("theme.txt", "# Example\nbar = #FF8000\nbackground = #102030\n");
  tree.Write("bad-theme.txt", "bar = #FF8000\nframe = cyan\n");
  const std::filesystem::path setup = tree.At("Setup.exe");
  std::string output;
  auto run = [&](std::vector<std::filesystem::path> arguments) {
    arguments.insert(arguments.begin(), "quillmar-pack");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = RunPackCommand(arguments);
    errors_ = testing::internal::GetCapturedStderr();
    output = testing::internal::GetCapturedStdout();
    return code;
  };
  auto pack = [&](const std::vector<std::filesystem::path>& options) {
    std::vector<std::filesystem::path> arguments = {tree.At("runtime"), "-o", setup, "--stub", QUILLMAR_TEST_STUB, "--quiet"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return run(arguments);
  };

  EXPECT_EQ(pack({"--theme", tree.At("bad-theme.txt")}), 1);
  EXPECT_NE(errors_.find("the theme file " + tree.At("bad-theme.txt").string() +
                         " cannot be used: line 2: frame is not a colour #RRGGBB"),
            std::string::npos)
      << errors_;
  EXPECT_FALSE(std::filesystem::exists(setup));

  ASSERT_EQ(pack({"--theme", tree.At("theme.txt")}), 0) << errors_;
  std::vector<std::uint8_t> image;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(setup, &image, &error)) << error;
  const std::vector<ResourceItem> items = Items(image);
  const ResourceItem* theme = Find(items, kResourceTypeRcData, kSplashThemeResourceId);
  ASSERT_NE(theme, nullptr);
  SplashColours colours = kDefaultSplashColours;
  ASSERT_TRUE(ApplySplashTheme(theme->data.data(), static_cast<std::uint32_t>(theme->data.size()), &colours));
  SplashColours expected = kDefaultSplashColours;
  expected.colour[kSplashBar] = 0x0080FF;
  expected.colour[kSplashBackground] = 0x302010;
  for (std::size_t key = 0; key < kSplashColourCount; ++key) EXPECT_EQ(colours.colour[key], expected.colour[key]) << key;
  ASSERT_EQ(run({"--list", setup}), 0) << errors_;
  EXPECT_NE(output.find("\n  theme: background #102030\n  theme: bar #FF8000\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("theme: none"), std::string::npos) << output;

  // The same setup with its theme's version changed: the bootstrap ignores it, and --list says so
  // (and, as for any byte changed after packing, that the setup is not its packer's).
  const auto at = std::search(image.begin(), image.end(), theme->data.begin(), theme->data.end());
  ASSERT_NE(at, image.end());
  at[4] = 2;
  tree.Write("Damaged.exe", std::string(image.begin(), image.end()));
  EXPECT_EQ(run({"--list", tree.At("Damaged.exe")}), 1);
  EXPECT_NE(output.find("\n  theme: damaged, the splash keeps its built-in colours\n"), std::string::npos) << output;
  EXPECT_NE(errors_.find("differ from the ones its packer wrote"), std::string::npos) << errors_;

  ASSERT_EQ(pack({}), 0) << errors_;
  ASSERT_EQ(run({"--list", setup}), 0) << errors_;
  EXPECT_NE(output.find("\n  theme: none\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("theme: b"), std::string::npos) << output;
}

}  // namespace
}  // namespace quillmar
