#include "tools/pe/product_identity.h"

#include "platform/text_conversion.h"
#include "tools/pe/version_resource.h"

namespace quillmar {
namespace {

constexpr std::size_t kMaxAssemblyNameLength = 100;

std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

const std::string* Find(const std::vector<std::pair<std::string, std::string>>& values, const std::string& key) {
  for (const auto& [name, value] : values) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped.push_back(c);
    }
  }
  return escaped;
}

}  // namespace

std::string AssemblyNameOf(const std::string& productName) {
  std::string name;
  for (char c : productName) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (kept) {
      name.push_back(c);
    } else if (!name.empty() && name.back() != '.') {
      name.push_back('.');
    }
  }
  if (name.size() > kMaxAssemblyNameLength) name.resize(kMaxAssemblyNameLength);
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

ProductIdentity MakeProductIdentity(const std::vector<std::pair<std::string, std::string>>& versionInfo,
                                    int versionLanguage, const std::filesystem::path& output) {
  ProductIdentity identity;
  identity.versionLanguage = versionLanguage;
  if (versionInfo.empty() && versionLanguage < 0) return identity;
  std::vector<std::pair<std::string, std::string>> values = versionInfo;
  auto defaultTo = [&](const char* key, const std::string* value) {
    if (value != nullptr && Find(values, key) == nullptr) values.emplace_back(key, *value);
  };
  const std::string fileName = Text(output.filename());
  const std::string stem = Text(output.stem());
  defaultTo("ProductName", &stem);
  const std::string productName = *Find(values, "ProductName");
  defaultTo("FileDescription", &productName);
  defaultTo("OriginalFilename", &fileName);
  defaultTo("InternalName", &stem);
  defaultTo("ProductVersion", Find(versionInfo, "FileVersion"));
  defaultTo("FileVersion", Find(versionInfo, "ProductVersion"));
  if (Find(values, "CompanyName") == nullptr) identity.versionStringsRemoved.push_back("CompanyName");
  for (const auto& [key, value] : values) identity.versionStrings.emplace_back(key, Utf8ToWide(value));
  if (!productName.empty()) identity.manifestDescription = XmlEscaped(productName);
  identity.manifestAssemblyName = AssemblyNameOf(productName);
  if (identity.manifestAssemblyName.empty()) identity.manifestAssemblyName = AssemblyNameOf(stem);
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  const std::string* fileVersion = Find(values, "FileVersion");
  if (fileVersion != nullptr && ParseVersionNumbers(*fileVersion, &high, &low)) {
    identity.manifestAssemblyVersion = std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
                                       std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF);
  }
  return identity;
}

namespace {

// Sets the value of `attribute` (" name=\"") of the manifest's assemblyIdentity element.
bool SetIdentityAttribute(std::string* manifest, const std::string& attribute, const std::string& value, std::string* error) {
  const std::size_t element = manifest->find("<assemblyIdentity");
  const std::size_t elementEnd = element == std::string::npos ? element : manifest->find('>', element);
  const std::size_t at = element == std::string::npos ? element : manifest->find(attribute, element);
  const std::size_t start = at == std::string::npos ? at : at + attribute.size();
  const std::size_t end = at == std::string::npos ? at : manifest->find('"', start);
  if (elementEnd == std::string::npos || at == std::string::npos || at > elementEnd || end == std::string::npos || end > elementEnd) {
    *error = "the stub's manifest has no assemblyIdentity" + attribute.substr(0, attribute.size() - 2);
    return false;
  }
  manifest->replace(start, end - start, value);
  return true;
}

}  // namespace

bool SetManifestProduct(std::string* manifest, const std::string& description, const std::string& assemblyName,
                        const std::string& assemblyVersion, std::string* error) {
  if (!description.empty()) {
    const std::size_t open = manifest->find("<description>");
    const std::size_t close = open == std::string::npos ? open : manifest->find("</description>", open);
    if (close == std::string::npos) {
      *error = "the stub's manifest has no <description> element";
      return false;
    }
    const std::size_t start = open + sizeof("<description>") - 1;
    manifest->replace(start, close - start, description);
  }
  if (!assemblyName.empty() && !SetIdentityAttribute(manifest, " name=\"", assemblyName, error)) return false;
  if (!assemblyVersion.empty() && !SetIdentityAttribute(manifest, " version=\"", assemblyVersion, error)) return false;
  return true;
}

}  // namespace quillmar
