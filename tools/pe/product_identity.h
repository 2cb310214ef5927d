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
  int versionLanguage = -1;          // the version resource's LANGID; -1: the stub's
  std::string manifestDescription;   // the manifest's <description> (XML-escaped); empty: the stub's
  std::string manifestAssemblyName;  // the manifest's assemblyIdentity name; empty: the stub's
};

// The identity a pack writes from --version-info (`versionInfo`, UTF-8 values) and
// --version-language (`versionLanguage`, -1 when not given), for the setup `output`. With
// neither, nothing changes: the stub's own version resource and manifest. Otherwise the given
// strings, and for those not given: OriginalFilename the output's file name, InternalName the
// output's name without its extension, FileDescription the ProductName, ProductVersion the
// FileVersion (each when the other is given). A ProductName also becomes the manifest's
// description and, reduced to a valid assembly name, its assemblyIdentity name.
ProductIdentity MakeProductIdentity(const std::vector<std::pair<std::string, std::string>>& versionInfo,
                                    int versionLanguage, const std::filesystem::path& output);

// `productName` as an assembly name: letters, digits, '.', '-' and '_' kept, each run of other
// characters one '.', no '.' at either end, at most 100 characters. Empty when nothing is left.
std::string AssemblyNameOf(const std::string& productName);

// Sets the manifest's <description> content to `description` and the name attribute of its
// assemblyIdentity element to `assemblyName`, each only when not empty, keeping every other
// byte. False with `error` set when the manifest lacks what is to be set.
bool SetManifestProduct(std::string* manifest, const std::string& description, const std::string& assemblyName,
                        std::string* error);

}  // namespace quillmar
