// What a packed setup says about the product it installs: its version resource's strings and
// language, and its manifest's description and assembly name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quillmar {

struct ProductIdentity {
  std::vector<std::pair<std::string, std::u16string>> versionStrings;  // to set, in order; empty: the stub's
  std::vector<std::string> versionStringsRemoved;  // the stub's strings that would name the toolkit, to remove
  int versionLanguage = -1;             // the version resource's LANGID; -1: the stub's
  std::string manifestDescription;      // the manifest's <description> (XML-escaped); empty: the stub's
  std::string manifestAssemblyName;     // the manifest's assemblyIdentity name; empty: the stub's
  std::string manifestAssemblyVersion;  // the manifest's assemblyIdentity version (a.b.c.d); empty: the stub's
};

// The identity a pack writes from --version-info (`versionInfo`, UTF-8 values) and
// --version-language (`versionLanguage`, -1 when not given), for the setup `output`. With
// neither, nothing changes: the stub's own version resource and manifest. Otherwise the setup
// names the product, never the toolkit: the given strings, and for those not given,
// ProductName the output's name without its extension, FileDescription the ProductName,
// OriginalFilename the output's file name, InternalName the output's name without its
// extension, ProductVersion the FileVersion and FileVersion the ProductVersion (each when the
// other is given); no CompanyName. The ProductName also becomes the manifest's description and,
// reduced to a valid assembly name, its assemblyIdentity name; the FileVersion, in four
// numbers, its assemblyIdentity version.
ProductIdentity MakeProductIdentity(const std::vector<std::pair<std::string, std::string>>& versionInfo,
                                    int versionLanguage, const std::filesystem::path& output);

// `productName` as an assembly name: letters, digits, '.', '-' and '_' kept, each run of other
// characters one '.', no '.' at either end, at most 100 characters. Empty when nothing is left.
std::string AssemblyNameOf(const std::string& productName);

// Sets the manifest's <description> content to `description` and the name and version
// attributes of its assemblyIdentity element to `assemblyName` and `assemblyVersion`, each only
// when not empty, keeping every other byte. False with `error` set when the manifest lacks what
// is to be set.
bool SetManifestProduct(std::string* manifest, const std::string& description, const std::string& assemblyName,
                        const std::string& assemblyVersion, std::string* error);

}  // namespace quillmar
