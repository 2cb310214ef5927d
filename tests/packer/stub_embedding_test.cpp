// Embedding the package into the real cross-built stub and into an exe made by another
// toolchain, and the stubs that must be refused.
#include "tools/pe/stub_embedding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "tools/pe/manifest_execution_level.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"
#include "tools/pe/version_resource.h"
#include "tests/packer/test_exes.h"
#include "tests/packer/test_icon.h"

namespace quillmar {
namespace {

using test::LoadTestExe;
using test::LoadTestStub;
using test::ReadBytes;
using test::WithExecutionLevel;

// Embeds made-up packages into real executables, then parses the result afresh and compares it
// with the input: resources as a set, relocations and section contents byte for byte, header
// fields against recomputed values. The helpers at the top do this parsing and comparing for the
// tests with the bootstrap stub and for the one with a foreign exe. Other tests hand over broken
// stubs, manifests and icons and look for the reason in the error text. Each test loads or copies
// its own bytes, so none depends on what another did.
std::vector<ResourceItem> ItemsOf(const std::vector<std::uint8_t>& file) {
  PeImage image;
  std::string error;
  EXPECT_TRUE(ParsePeImage(file, &image, &error)) << error;
  std::vector<ResourceItem> items;
  EXPECT_TRUE(ReadResourceItems(file, image, &items, &error)) << error;
  return items;
}

// The language is not compared, so a second package left under another language would also match
// and be counted by the repacking test.
bool IsPackageItem(const ResourceItem& item) {
  return item.type == ResourceKey{kResourceTypeRcData, {}} && item.name == ResourceKey{101, {}};
}

bool IsRecordItem(const ResourceItem& item) {
  return item.type == ResourceKey{kResourceTypeRcData, {}} && item.name == ResourceKey{105, {}};
}

// The resources besides the two that packing adds: the package and the setup's record.
std::vector<ResourceItem> WithoutPackage(std::vector<ResourceItem> items) {
  // A file without these two items passes through unchanged, so the same call can be made on the
  // list before packing and on the one after.
  items.erase(std::remove_if(items.begin(), items.end(), [](const ResourceItem& i) { return IsPackageItem(i) || IsRecordItem(i); }),
              items.end());
  return items;
}

// Compares two resource lists whatever their order: pointers to the items are sorted by type, name
// and language, then the items are compared pairwise. Keys are taken to be unique within a list,
// as items with equal keys would be paired in no fixed order.
bool SameItems(const std::vector<ResourceItem>& a, const std::vector<ResourceItem>& b) {
  auto key = [](const ResourceItem& i) { return std::make_tuple(i.type.name, i.type.id, i.name.name, i.name.id, i.language); };
  std::vector<const ResourceItem*> x, y;
  for (const auto& i : a) x.push_back(&i);
  for (const auto& i : b) y.push_back(&i);
  auto order = [&](const ResourceItem* p, const ResourceItem* q) { return key(*p) < key(*q); };
  std::sort(x.begin(), x.end(), order);
  std::sort(y.begin(), y.end(), order);
  // Must come before the loop, which indexes both lists by the length of the first.
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (key(*x[i]) != key(*y[i]) || x[i]->data != y[i]->data || x[i]->codePage != y[i]->codePage) return false;
  }
  return true;
}

// Makes a package of recognisable bytes; size must be at least 4, because the first four are
// overwritten with QMBK. The seed shifts the whole pattern, so packages of different seeds differ:
// with seed 7, byte 4 is 4 * 131 + 7 = 531, stored as 19.
std::vector<std::uint8_t> SomePackage(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> package(size);
  for (std::size_t i = 0; i < size; ++i) package[i] = static_cast<std::uint8_t>(i * 131 + seed);
  package[0] = 'Q', package[1] = 'M', package[2] = 'B', package[3] = 'K';
  return package;
}

// The headers of a packed exe agree with its sections.
void ExpectConsistentHeaders(const std::vector<std::uint8_t>& file) {
  PeImage image;
  std::string error;
  // A fatal failure here leaves only this helper; the calling test goes on with its own checks.
  ASSERT_TRUE(ParsePeImage(file, &image, &error)) << error;
  std::uint64_t end = 0;
  for (const PeSection& s : image.sections) {
    // A section can be larger in memory than in the file or the other way round, so the larger
    // size counts. The sum is made in 64 bits, where it cannot wrap.
    end = std::max<std::uint64_t>(end, s.virtualAddress + static_cast<std::uint64_t>(std::max(s.virtualSize, s.sizeOfRawData)));
    EXPECT_EQ(s.virtualAddress % image.sectionAlignment, 0u) << s.name;
    EXPECT_EQ(s.pointerToRawData % image.fileAlignment, 0u) << s.name;
    EXPECT_EQ(s.sizeOfRawData % image.fileAlignment, 0u) << s.name;
  }
  // SizeOfImage is the end of the furthest section rounded up to the section alignment: an end of
  // 0x5234 with alignment 0x1000 gives 0x6000, while an end of exactly 0x6000 stays.
  const std::uint32_t sizeOfImage = ReadU32(file, image.optionalHeaderOffset + 56);
  EXPECT_EQ(sizeOfImage, (end + image.sectionAlignment - 1) / image.sectionAlignment * image.sectionAlignment);
  // The sum treats its own field as zero, so it can be computed over the finished file with the
  // value already in place.
  EXPECT_EQ(ReadU32(file, ChecksumOffset(image)), ComputePeChecksum(file, ChecksumOffset(image)));
  const PeDataDirectory resources = image.dataDirectories[kDataDirectoryResource];
  const PeSection* rsrc = SectionHoldingRva(image, resources.address);
  ASSERT_NE(rsrc, nullptr);
  // The section must end where the resource directory ends, with no rest of an earlier, larger
  // tree behind it.
  EXPECT_EQ(rsrc->virtualSize, resources.size);
  // A signature covers the bytes it was made for, so a packed exe must not claim one.
  EXPECT_EQ(image.dataDirectories[kDataDirectorySecurity].size, 0u);
}

// The bytes of the base-relocation table, found through its data directory.
std::vector<std::uint8_t> RelocationTable(const std::vector<std::uint8_t>& file) {
  PeImage image;
  std::string error;
  EXPECT_TRUE(ParsePeImage(file, &image, &error));
  // The section's address and file offset can change when the resources in front of it grow, so
  // the table is looked up anew in each file. Callers compare the bytes from before and after
  // packing.
  const PeDataDirectory relocations = image.dataDirectories[kDataDirectoryBaseRelocation];
  std::size_t offset = 0;
  // EXPECT rather than ASSERT, because a fatal assertion can be used only in a function returning
  // void.
  EXPECT_TRUE(RvaToFileOffset(image, relocations.address, relocations.size, &offset));
  return std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + relocations.size);
}

// Googletest makes a new fixture object for each test, so each starts with a freshly loaded stub_.
// If loading fails, the fatal assertion in SetUp keeps the test body from running.
class RealStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTestStub(&stub_));
  }
  std::vector<std::uint8_t> stub_;
};

TEST_F(RealStubTest, KeepsEveryResourceAndAddsThePackage) {
  // The added bytes span many pages, so the resource section has to grow and .reloc behind it has
  // to move.
  const std::vector<std::uint8_t> package = SomePackage(300000, 7);
  EmbedResult result;
  std::string error;
  ASSERT_TRUE(EmbedPackage(stub_, package, EmbedOptions{}, &result, &error)) << error;
  ExpectConsistentHeaders(result.image);
  const std::vector<ResourceItem> before = ItemsOf(stub_);
  const std::vector<ResourceItem> after = ItemsOf(result.image);
  EXPECT_TRUE(SameItems(WithoutPackage(after), WithoutPackage(before)));
  // This check and the next keep the comparison above from being empty: the stub must have a
  // manifest and version information that could have been lost.
  EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const ResourceItem& i) { return i.type.id == kResourceTypeManifest; }));
  EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const ResourceItem& i) { return i.type.id == kResourceTypeVersion; }));
  const auto packaged = std::find_if(after.begin(), after.end(), IsPackageItem);
  ASSERT_NE(packaged, after.end());
  EXPECT_EQ(packaged->data, package);
  EXPECT_EQ(RelocationTable(result.image), RelocationTable(stub_));
  // Notes tell of something packing had to drop; an unsigned stub gives no cause for one.
  EXPECT_TRUE(result.notes.empty());
}

// Packing a packed exe again replaces its package: one RT_RCDATA 101, the new bytes.
TEST_F(RealStubTest, RepackingReplacesThePackage) {
  EmbedResult first, second;
  std::string error;
  ASSERT_TRUE(EmbedPackage(stub_, SomePackage(500000, 1), EmbedOptions{}, &first, &error)) << error;
  // Much smaller than the first package, so that the size comparison at the end can tell whether
  // the old bytes are gone.
  const std::vector<std::uint8_t> smaller = SomePackage(1000, 2);
  ASSERT_TRUE(EmbedPackage(first.image, smaller, EmbedOptions{}, &second, &error)) << error;
  ExpectConsistentHeaders(second.image);
  const std::vector<ResourceItem> items = ItemsOf(second.image);
  EXPECT_EQ(std::count_if(items.begin(), items.end(), IsPackageItem), 1);
  EXPECT_EQ(std::count_if(items.begin(), items.end(), IsRecordItem), 1);
  EXPECT_EQ(std::find_if(items.begin(), items.end(), IsPackageItem)->data, smaller);
  EXPECT_TRUE(SameItems(WithoutPackage(items), WithoutPackage(ItemsOf(stub_))));
  // Shows that the 500000 old bytes have left the file and are not merely out of the resource
  // directory's reach.
  EXPECT_LT(second.image.size(), first.image.size());
}

TEST_F(RealStubTest, RequireAdministratorRewritesOnlyTheExecutionLevel) {
  EmbedResult result;
  std::string error;
  ASSERT_TRUE(EmbedPackage(stub_, SomePackage(100, 3), WithExecutionLevel("requireAdministrator"), &result, &error)) << error;
  auto manifestOf = [](const std::vector<ResourceItem>& items) {
    const auto it = std::find_if(items.begin(), items.end(), [](const ResourceItem& i) { return i.type.id == kResourceTypeManifest; });
    // Without a manifest this gives an empty text, which the assertion on asInvoker below catches.
    return it == items.end() ? std::string() : std::string(it->data.begin(), it->data.end());
  };
  std::string expected = manifestOf(ItemsOf(stub_));
  ASSERT_NE(expected.find("level=\"asInvoker\""), std::string::npos);
  // The new level is 20 characters against 9, so the manifest grows by 11 bytes; comparing the
  // whole text proves that the rest is untouched.
  expected.replace(expected.find("asInvoker"), 9, "requireAdministrator");
  EXPECT_EQ(manifestOf(ItemsOf(result.image)), expected);
}

TEST_F(RealStubTest, DropsASignatureWithANote) {
  std::vector<std::uint8_t> signedStub = stub_;
  PeImage image;
  std::string error;
  ASSERT_TRUE(ParsePeImage(signedStub, &image, &error));
  // The security entry holds a file offset, unlike the other directories, which hold RVAs. The
  // block is appended, so its offset is the file's size before the insert.
  const std::uint32_t certificateOffset = static_cast<std::uint32_t>(signedStub.size());
  signedStub.insert(signedStub.end(), 64, 0xC5);  // stands in for a WIN_CERTIFICATE
  WriteU32(&signedStub, image.dataDirectoryOffset + 8 * kDataDirectorySecurity, certificateOffset);
  WriteU32(&signedStub, image.dataDirectoryOffset + 8 * kDataDirectorySecurity + 4, 64);
  EmbedResult result;
  ASSERT_TRUE(EmbedPackage(signedStub, SomePackage(100, 4), EmbedOptions{}, &result, &error)) << error;
  ExpectConsistentHeaders(result.image);
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_NE(result.notes[0].find("signature"), std::string::npos);
  // The signature's bytes must be gone as well as its entry. The package cannot cause a false
  // find, as neighbouring bytes of its pattern differ.
  EXPECT_EQ(std::search_n(result.image.begin(), result.image.end(), 64, 0xC5), result.image.end());
}

// One way to break a stub. `damage` is a plain function pointer, so the lambdas given for it
// cannot capture; `because` is a piece of the error text that must appear.
struct BrokenStubCase {
  const char* label;
  void (*damage)(std::vector<std::uint8_t>* stub);
  const char* because;
};

// Takes the loaded stub from RealStubTest and adds only the parameter interface; TestWithParam
// would bring in a second ::testing::Test base.
class BrokenStubTest : public RealStubTest, public ::testing::WithParamInterface<BrokenStubCase> {};

TEST_P(BrokenStubTest, IsRefusedWithItsReason) {
  std::vector<std::uint8_t> stub = stub_;
  GetParam().damage(&stub);
  EmbedResult result;
  std::string error;
  EXPECT_FALSE(EmbedPackage(stub, SomePackage(100, 5), EmbedOptions{}, &result, &error));
  EXPECT_NE(error.find(GetParam().because), std::string::npos) << error;
}

// For stubs that still parse: the result of ParsePeImage is ignored, and a failure shows only in
// an image that is not filled in.
PeImage ImageOf(const std::vector<std::uint8_t>& stub) {
  PeImage image;
  std::string error;
  ParsePeImage(stub, &image, &error);
  return image;
}

// The section must exist, as the search result is dereferenced directly. Returning a copy lets
// callers pass the temporary that ImageOf gives and keep the section after it is gone.
PeSection SectionNamed(const PeImage& image, const char* name) {
  return *std::find_if(image.sections.begin(), image.sections.end(), [&](const PeSection& s) { return s.name == name; });
}

// Each case breaks one thing and expects the message of the check concerned, so rewording a
// message means changing its text here. The label becomes part of the test's name and must be
// unique, made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Stubs, BrokenStubTest,
    ::testing::Values(
        BrokenStubCase{"NotAnExe", [](std::vector<std::uint8_t>* s) { (*s)[0] = 'X'; }, "no MZ header"},
        BrokenStubCase{"NoPeSignature", [](std::vector<std::uint8_t>* s) { (*s)[ReadU32(*s, 0x3C)] = 'X'; }, "no PE signature"},
        BrokenStubCase{"Truncated", [](std::vector<std::uint8_t>* s) { s->resize(s->size() / 2); }, "lies outside the file"},
        BrokenStubCase{"NoResources",
                       [](std::vector<std::uint8_t>* s) {
                         // Address and size are both cleared, in two writes. The stub is parsed
                         // again for the second one, and the directory's offset is still the same
                         // because only an entry's value changed.
                         WriteU32(s, ImageOf(*s).dataDirectoryOffset + 8 * kDataDirectoryResource, 0);
                         WriteU32(s, ImageOf(*s).dataDirectoryOffset + 8 * kDataDirectoryResource + 4, 0);
                       },
                       "no resource section"},
        BrokenStubCase{"SectionAfterResourcesNotMovable",
                       [](std::vector<std::uint8_t>* s) {
                         const PeSection reloc = SectionNamed(ImageOf(*s), ".reloc");
                         // Characteristics lies at offset 36 of the section header. Clearing this
                         // one flag is enough to make .reloc immovable, and growing the resources
                         // in front of it must then be refused.
                         WriteU32(s, reloc.headerOffset + 36, reloc.characteristics & ~0x02000000u);
                       },
                       "followed by section \".reloc\", which cannot be moved"},
        BrokenStubCase{"DataAfterLastSection", [](std::vector<std::uint8_t>* s) { s->insert(s->end(), 100, 0xAB); },
                       "100 bytes after its last section"},
        BrokenStubCase{"DamagedResourceDirectory",
                       [](std::vector<std::uint8_t>* s) {
                         const PeSection rsrc = SectionNamed(ImageOf(*s), ".rsrc");
                         // The root directory's 16-byte header ends with the count of its ID
                         // entries. At 8 bytes an entry, 65535 of them would take 524280 bytes.
                         WriteU16(s, rsrc.pointerToRawData + 14, 0xFFFF);  // more entries than the section holds
                       },
                       "resource directory is damaged"}),
    [](const ::testing::TestParamInfo<BrokenStubCase>& info) { return std::string(info.param.label); });

// An exe made by another toolchain, with debugging sections behind its resources and a COFF
// symbol table after its sections: packing moves the sections and carries the table along.
class ForeignExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTestExe(QUILLMAR_TEST_FOREIGN_EXE, &exe_));
  }
  std::vector<std::uint8_t> exe_;
};

TEST_F(ForeignExeTest, MovesDebugSectionsAndKeepsSymbols) {
  EmbedResult result;
  std::string error;
  ASSERT_TRUE(EmbedPackage(exe_, SomePackage(400000, 6), EmbedOptions{}, &result, &error)) << error;
  ExpectConsistentHeaders(result.image);
  EXPECT_TRUE(SameItems(WithoutPackage(ItemsOf(result.image)), WithoutPackage(ItemsOf(exe_))));
  EXPECT_EQ(RelocationTable(result.image), RelocationTable(exe_));
  const PeImage before = ImageOf(exe_);
  const PeImage after = ImageOf(result.image);
  // Sections are paired by index below, so their number must agree first; the name check in the
  // loop then shows that their order was kept.
  ASSERT_EQ(before.sections.size(), after.sections.size());
  for (std::size_t i = 0; i < before.sections.size(); ++i) {
    const PeSection& b = before.sections[i];
    const PeSection& a = after.sections[i];
    EXPECT_EQ(a.name, b.name);
    // The resource section is the one meant to change, and its items were compared above.
    if (b.name == ".rsrc") continue;
    // Each section is read at its own file's offset, so moving is allowed and a changed byte is
    // not.
    EXPECT_TRUE(std::equal(exe_.begin() + b.pointerToRawData, exe_.begin() + b.pointerToRawData + b.sizeOfRawData,
                           result.image.begin() + a.pointerToRawData))
        << b.name;
  }
  // Makes sure that the exe has a symbol table at all; with a pointer of 0 the comparison below
  // would start at the file header.
  ASSERT_NE(before.pointerToSymbolTable, 0u);
  // The symbol table is found by file offset, so the header must follow it when the sections grow.
  // Comparing up to the end of the file also covers the string table, which directly follows the
  // symbols.
  EXPECT_TRUE(std::equal(exe_.begin() + before.pointerToSymbolTable, exe_.end(), result.image.begin() + after.pointerToSymbolTable));
}

// Words are summed with the carry folded back in, the CheckSum field counts as zero, a last odd
// byte is added alone, and the file's length comes on top. (The Wine build's exes carry stale
// checksums, so the oracle for real files is the system's own MapFileAndCheckSumW, run under Wine
// by the resource test.)
TEST(PeChecksumTest, FoldsCarriesSkipsItsFieldAndAddsTheLength) {
  // Traced in little-endian words: 0xFFFF + 0x0002 = 0x10001, which folds to 0x0002. The four
  // bytes from offset 4 are the field and are skipped, then the odd byte 5 and the length 9 make
  // 16.
  const std::vector<std::uint8_t> file = {0xFF, 0xFF, 0x02, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x05};
  EXPECT_EQ(ComputePeChecksum(file, 4), 0x0002u + 0x05u + 9u);
}

struct LevelCase {
  const char* label;
  const char* manifest;
  const char* expected;  // null when refused
};

class ExecutionLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ExecutionLevelTest, RewritesTheLevelAttributeOnly) {
  std::string manifest = GetParam().manifest;
  std::string error;
  const bool ok = SetRequestedExecutionLevel(&manifest, "requireAdministrator", &error);
  // A refusal must come with an error text; what became of the manifest is not checked.
  if (GetParam().expected == nullptr) {
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
  } else {
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(manifest, GetParam().expected);
  }
}

// The accepted cases differ in attribute order, quote marks and blanks, all of which must survive
// the rewrite. In NoLevel the next element has a level attribute, which must not be taken for the
// missing one.
INSTANTIATE_TEST_SUITE_P(
    Manifests, ExecutionLevelTest,
    ::testing::Values(
        LevelCase{"AsInvoker", "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
                  "<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"},
        LevelCase{"LevelAfterUiAccess", "<requestedExecutionLevel uiAccess='false' level='highestAvailable'/>",
                  "<requestedExecutionLevel uiAccess='false' level='requireAdministrator'/>"},
        LevelCase{"BlanksAroundEquals", "<requestedExecutionLevel\n  level = \"asInvoker\"/>",
                  "<requestedExecutionLevel\n  level = \"requireAdministrator\"/>"},
        LevelCase{"NoElement", "<assembly/>", nullptr},
        LevelCase{"NoLevel", "<requestedExecutionLevel uiAccess=\"false\"/><x level=\"a\"/>", nullptr}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// Branding: icon group 1 is made of the icon file's images and nothing of the old icon stays;
// the version strings and the fixed version numbers are set, every other string is kept.
TEST(BrandedStubTest, IconAndVersionInformationReplaceTheStubsOwn) {
  std::vector<std::uint8_t> stub;
  ASSERT_TRUE(LoadTestStub(&stub));
  EmbedOptions options;
  options.icon = TestIconFile();
  options.versionStrings = {{"ProductName", u"产品 Product"}, {"FileVersion", u"2.5.0.1"}, {"LegalCopyright", u"(c) Us"}};
  EmbedResult result;
  std::string error;
  ASSERT_TRUE(EmbedPackage(stub, SomePackage(1000, 9), options, &result, &error)) << error;
  const std::vector<ResourceItem> items = ItemsOf(result.image);

  const auto group = std::find_if(items.begin(), items.end(), [](const ResourceItem& i) {
    return i.type.id == kResourceTypeIconGroup && i.name.id == 1;
  });
  ASSERT_NE(group, items.end());
  const std::vector<TestIconImage> images = TestIconImages();
  // The group starts with a 6-byte header whose last word is the number of images.
  ASSERT_EQ(ReadU16(group->data, 4), images.size());
  for (std::size_t k = 0; k < images.size(); ++k) {
    // Entries of 14 bytes follow the header, so image 1 starts at 6 + 14 = 20. Within an entry the
    // width comes first, the data size at 8 and the icon's resource id at 12.
    const std::size_t at = 6 + 14 * k;
    EXPECT_EQ(group->data[at], images[k].size);
    EXPECT_EQ(ReadU32(group->data, at + 8), images[k].data.size());
    // An icon file has the image's offset in this place; the resource has the id of a separate
    // icon item, which is followed here to the image's bytes.
    const std::uint16_t id = ReadU16(group->data, at + 12);
    const auto icon = std::find_if(items.begin(), items.end(),
                                   [&](const ResourceItem& i) { return i.type.id == kResourceTypeIcon && i.name.id == id; });
    ASSERT_NE(icon, items.end());
    EXPECT_TRUE(icon->data == images[k].data);
    EXPECT_EQ(icon->language, group->language);
  }
  // An image of the old icon left behind would be reachable from no entry checked above, but it
  // would raise this count.
  EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const ResourceItem& i) { return i.type.id == kResourceTypeIcon; }),
            static_cast<long>(images.size()));

  const auto version = std::find_if(items.begin(), items.end(), [](const ResourceItem& i) { return i.type.id == kResourceTypeVersion; });
  ASSERT_NE(version, items.end());
  std::vector<std::pair<std::u16string, std::u16string>> strings;
  ASSERT_TRUE(ReadVersionStrings(version->data, &strings, &error)) << error;
  // Looking up a missing key in the map gives an empty string, so a lost version string fails its
  // comparison below.
  std::map<std::u16string, std::u16string> byKey(strings.begin(), strings.end());
  EXPECT_TRUE(byKey[u"ProductName"] == u"产品 Product");
  EXPECT_TRUE(byKey[u"FileVersion"] == u"2.5.0.1");
  EXPECT_TRUE(byKey[u"LegalCopyright"] == u"(c) Us");
  EXPECT_TRUE(byKey[u"CompanyName"] == u"Quillmar");  // kept
  EXPECT_TRUE(byKey[u"ProductVersion"] == u"1.0.0");  // kept
  // VS_FIXEDFILEINFO follows the 40-byte root header ("VS_VERSION_INFO" and its padding).
  EXPECT_EQ(ReadU32(version->data, 40 + 8), (2u << 16) | 5u);
  EXPECT_EQ(ReadU32(version->data, 40 + 12), (0u << 16) | 1u);
}

TEST(BrandedStubTest, IconThatIsNoIconFileIsRefused) {
  std::vector<std::uint8_t> stub;
  ASSERT_TRUE(LoadTestStub(&stub));
  EmbedOptions options;
  options.icon = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  std::vector<std::uint8_t> cut = TestIconFile();
  // The directory at the front stays whole and still promises the full image, so only a check of
  // the sizes against the file's end can notice.
  cut.resize(cut.size() - 10);  // the last image runs past the end
  // The braces copy both icons before the loop starts, so overwriting options.icon in the body
  // does not disturb the list.
  for (const std::vector<std::uint8_t>& icon : {options.icon, cut}) {
    options.icon = icon;
    EmbedResult result;
    std::string error;
    EXPECT_FALSE(EmbedPackage(stub, SomePackage(100, 1), options, &result, &error));
    EXPECT_NE(error.find("the icon cannot be used"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// The stub check: only the bootstrap's own x64 GUI stub, as its build sealed it, passes; each
// changed header field, a damaged byte, a missing seal or a foreign exe is refused with what it
// is not.
TEST(BootstrapStubCheckTest, RefusesWhatIsNotOurX64GuiStub) {
  std::vector<std::uint8_t> stub;
  ASSERT_TRUE(LoadTestStub(&stub));
  std::string error;
  // The untouched stub has to pass first; otherwise the refusals below could have a cause other
  // than the change made.
  ASSERT_TRUE(CheckBootstrapStub(stub, &error)) << error;
  PeImage image;
  ASSERT_TRUE(ParsePeImage(stub, &image, &error)) << error;

  std::vector<std::uint8_t> i386 = stub;
  // The machine type is the first field of the COFF header. This copy and the next two keep the
  // old CheckSum, which no longer fits, yet the error must name the changed property.
  WriteU16(&i386, image.coffHeaderOffset, 0x014C);  // IMAGE_FILE_MACHINE_I386
  std::vector<std::uint8_t> console = stub;
  WriteU16(&console, image.optionalHeaderOffset + 68, 3);  // IMAGE_SUBSYSTEM_WINDOWS_CUI
  std::vector<std::uint8_t> renamed = stub;
  const std::string identity = "name=\"Quillmar.Bootstrap\"";
  const auto at = std::search(renamed.begin(), renamed.end(), identity.begin(), identity.end());
  // Must hold before the write through `at`. The text before the assembly's name, name=", is six
  // characters, so at + 6 is the name's first letter.
  ASSERT_NE(at, renamed.end());
  *(at + 6) = 'X';  // another assembly's name, same length
  // The seal of the stub's build: its CheckSum, which a damaged byte breaks.
  std::vector<std::uint8_t> damaged = stub;
  // The byte lies in a section's contents, not in the headers, so the file still parses and the
  // CheckSum has to reveal the change. Flipping a bit changes the byte whatever its value.
  damaged[image.sections[0].pointerToRawData + 64] ^= 0x01;
  std::vector<std::uint8_t> unsealed = stub;
  // A CheckSum of 0 counts as no seal and has a message of its own, apart from that for a sum that
  // does not match.
  WriteU32(&unsealed, ChecksumOffset(image), 0);
  // Pairs of a file and the reason expected for it. The cut to 40 bytes ends before offset 0x3C,
  // where the DOS header says where the PE header begins.
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {i386, "not built for x64"},
      {console, "not a Windows GUI program"},
      {renamed, "not the Quillmar bootstrap stub"},
      {damaged, "does not match its bytes"},
      {unsealed, "its PE CheckSum is 0"},
      {std::vector<std::uint8_t>(stub.begin(), stub.begin() + 40), "not a Windows executable"},
      {ReadBytes(QUILLMAR_TEST_FOREIGN_EXE), "not the Quillmar bootstrap stub"},
  };
  for (const auto& [bytes, reason] : cases) {
    if (bytes.empty()) continue;  // no foreign exe on this machine
    // Without this, a message left from the case before could satisfy the search below.
    error.clear();
    EXPECT_FALSE(CheckBootstrapStub(bytes, &error)) << reason;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace quillmar
