// The packed exe read back by the system's own loader: every resource of the stub (icon group
// and icons, manifest, version information) is still there with the same bytes, the package is
// RT_RCDATA 101, and the checksum is the one the system computes.
#include <windows.h>

#include <imagehlp.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/packer/temp_tree.h"
#include "tests/packer/test_icon.h"
#include "tools/pe/stub_embedding.h"

namespace quillmar {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ResourceId = std::tuple<std::wstring, std::wstring>;  // type, name, each "#n" or a string

// An integer id is packed into the pointer value itself, so it must be told apart before anything
// dereferences it: type 14 becomes "#14", while a real string is copied, which keeps the map keys
// valid after the module is freed.
std::wstring IdText(LPCWSTR id) { return IS_INTRESOURCE(id) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(id)) : id; }

struct Listing {
  HMODULE module;
  std::map<ResourceId, Bytes>* resources;
};

// Runs once for each name of a type and stores a copy of its bytes in the map passed through
// `parameter`. The copy is needed because the locked pointer leads into the mapped module, which
// ResourcesOf unmaps before it returns the map.
BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR parameter) {
  auto* resources = reinterpret_cast<std::map<ResourceId, Bytes>*>(parameter);
  HRSRC found = FindResourceW(module, name, type);
  // TRUE carries on with the enumeration, so a resource that cannot be found is left out of the
  // map and the rest are still read.
  if (found == nullptr) return TRUE;
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  (*resources)[{IdText(type), IdText(name)}] = data == nullptr ? Bytes() : Bytes(data, data + size);
  return TRUE;
}

// Hands the map pointer on to OnName for each type. The result of the inner enumeration is
// ignored, so one type that fails does not stop the others.
BOOL CALLBACK OnType(HMODULE module, LPWSTR type, LONG_PTR parameter) {
  EnumResourceNamesW(module, type, OnName, parameter);
  return TRUE;
}

// Every resource of the exe at `path`, loaded as a data file the way the system loads resources.
std::map<ResourceId, Bytes> ResourcesOf(const std::filesystem::path& path) {
  std::map<ResourceId, Bytes> resources;
  // Mapped as data only: the exe's code is not run and its imports are not resolved.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  // EXPECT and not ASSERT, since ASSERT returns without a value and this function returns a map.
  // The caller gets an empty map on failure.
  EXPECT_NE(module, nullptr) << "LoadLibraryExW failed with " << GetLastError();
  if (module == nullptr) return resources;
  EnumResourceTypesW(module, OnType, reinterpret_cast<LONG_PTR>(&resources));
  FreeLibrary(module);
  return resources;
}

// A file that cannot be opened gives an empty vector, which is why the tests check for emptiness
// before they use the result.
Bytes ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct StubCase {
  const char* label;
  const char* path;
  std::vector<std::wstring> mustKeep;  // resource types that must be there before and after
};

class PackedResourcesTest : public ::testing::TestWithParam<StubCase> {};

TEST_P(PackedResourcesTest, SystemLoaderSeesEveryResourceAndThePackage) {
  const Bytes stub = ReadFile(GetParam().path);
  ASSERT_FALSE(stub.empty()) << "no exe at " << GetParam().path;
  TempTree scratch;
  const std::filesystem::path stubPath = scratch.root / "stub.exe";
  const std::filesystem::path packedPath = scratch.root / "packed.exe";
  std::ofstream(stubPath, std::ios::binary).write(reinterpret_cast<const char*>(stub.data()), stub.size());

  Bytes package(2000000);
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<std::uint8_t>(i * 7 + i / 1000);
  EmbedResult result;
  std::string error;
  ASSERT_TRUE(EmbedPackage(stub, package, EmbedOptions{}, &result, &error)) << error;
  std::ofstream(packedPath, std::ios::binary).write(reinterpret_cast<const char*>(result.image.data()), result.image.size());

  std::map<ResourceId, Bytes> before = ResourcesOf(stubPath);
  std::map<ResourceId, Bytes> after = ResourcesOf(packedPath);
  for (const std::wstring& type : GetParam().mustKeep) {
    bool present = false;
    for (const auto& [id, bytes] : after) present = present || std::get<0>(id) == type;
    EXPECT_TRUE(present) << "no resource of type " << std::string(type.begin(), type.end());
  }
  const ResourceId packageId{L"#10", L"#101"};
  ASSERT_EQ(after.count(packageId), 1u);
  EXPECT_EQ(after[packageId], package);
  // The setup's record of its bytes, which packing adds too.
  const ResourceId recordId{L"#10", L"#105"};
  ASSERT_EQ(after.count(recordId), 1u);
  EXPECT_EQ(after[recordId].size(), 88u);
  for (const ResourceId& added : {packageId, recordId}) {
    after.erase(added);
    before.erase(added);
  }
  EXPECT_EQ(after, before);

  DWORD stored = 0, computed = 0;
  ASSERT_EQ(MapFileAndCheckSumW(packedPath.c_str(), &stored, &computed), CHECKSUM_SUCCESS);
  EXPECT_EQ(stored, computed);
}

// The types are icon group (#14), icon (#3), manifest (#24) and version information (#16). The
// second exe needs only icons, but its other resources still go through the full comparison.
INSTANTIATE_TEST_SUITE_P(
    Stubs, PackedResourcesTest,
    ::testing::Values(StubCase{"BootstrapStub", QUILLMAR_TEST_STUB, {L"#14", L"#3", L"#24", L"#16"}},
                      StubCase{"ForeignExeWithIcons", QUILLMAR_TEST_FOREIGN_EXE, {L"#14", L"#3"}}),
    [](const ::testing::TestParamInfo<StubCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quillmar

namespace quillmar {
namespace {

// Looks up one string under the first language and code page pair of the block, for example
// \StringFileInfo\040904b0\ProductName for 0x0409 and 0x04b0. Failures come back as marker texts,
// so the caller's EXPECT_EQ prints what went wrong.
std::wstring VersionString(const std::vector<std::uint8_t>& info, const wchar_t* key) {
  struct Translation {
    WORD language;
    WORD codePage;
  }* translations = nullptr;
  UINT size = 0;
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &size) ||
      size < sizeof(Translation)) {
    return L"(no translation)";
  }
  wchar_t path[128];
  swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage, key);
  wchar_t* value = nullptr;
  if (!VerQueryValueW(info.data(), path, reinterpret_cast<void**>(&value), &size)) return L"(none)";
  // `value` points into `info`; the returned wstring is a copy.
  return value;
}

// The branded setup read back by the system: the version strings and numbers through the
// version API, icon group 1 and its images through the loader, as the splash finds them.
TEST(BrandedSetupTest, SystemReadsBackTheIconAndTheVersionInformation) {
  const Bytes stub = ReadFile(QUILLMAR_TEST_STUB);
  ASSERT_FALSE(stub.empty()) << "no stub at " << QUILLMAR_TEST_STUB;
  EmbedOptions options;
  options.icon = TestIconFile();
  options.versionStrings = {{"ProductName", u"产品 Product"}, {"CompanyName", u"Example Company"},
                            {"FileVersion", u"2.5.0.1"}, {"ProductVersion", u"2.5"}};
  EmbedResult result;
  std::string error;
  ASSERT_TRUE(EmbedPackage(stub, Bytes(1000, 7), options, &result, &error)) << error;
  TempTree scratch;
  const std::filesystem::path packed = scratch.root / "branded.exe";
  std::ofstream(packed, std::ios::binary).write(reinterpret_cast<const char*>(result.image.data()), result.image.size());

  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(packed.c_str(), &handle);
  ASSERT_NE(size, 0u) << GetLastError();
  std::vector<std::uint8_t> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(packed.c_str(), 0, size, info.data()));
  EXPECT_EQ(VersionString(info, L"ProductName"), L"产品 Product");
  EXPECT_EQ(VersionString(info, L"CompanyName"), L"Example Company");
  EXPECT_EQ(VersionString(info, L"FileVersion"), L"2.5.0.1");
  EXPECT_EQ(VersionString(info, L"OriginalFilename"), L"quillmar-bootstrap.exe");  // kept
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 5u);
  EXPECT_EQ(fixed->dwFileVersionLS, 1u);
  EXPECT_EQ(fixed->dwProductVersionMS, (2u << 16) | 5u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  HMODULE module = LoadLibraryExW(packed.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << GetLastError();
  HRSRC groupResource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
  ASSERT_NE(groupResource, nullptr);
  auto* group = static_cast<BYTE*>(LockResource(LoadResource(module, groupResource)));
  for (const TestIconImage& image : TestIconImages()) {
    // The size field of an icon entry is one byte, so 256 pixels is written as 0.
    const int pixels = image.size == 0 ? 256 : image.size;
    // Picks the best match for the wanted size from the group and returns the icon's resource id,
    // which need not follow the order of the images. Comparing the bytes then proves that group
    // and icons belong together.
    const int id = LookupIconIdFromDirectoryEx(group, TRUE, pixels, pixels, LR_DEFAULTCOLOR);
    ASSERT_NE(id, 0) << pixels;
    HRSRC iconResource = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));
    ASSERT_NE(iconResource, nullptr);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, iconResource)));
    EXPECT_TRUE(Bytes(data, data + SizeofResource(module, iconResource)) == image.data) << pixels;
  }
  // `group` points into the module, so it can be freed only after the loop.
  FreeLibrary(module);
}

}  // namespace
}  // namespace quillmar
