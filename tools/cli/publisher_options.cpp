#include "tools/cli/publisher_options.h"

#include "resources/resource_ids.h"
#include "texts/texts_resource.h"
#include "tools/pe/product_identity.h"
#include "tools/pe/silent_arguments.h"
#include "tools/pe/texts_file.h"
#include "tools/pe/theme_file.h"

namespace quillmar {
namespace {

std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(std::u8string(text.begin(), text.end())); }

constexpr char kLanguageForms[] = "a language such as en-US, zh-CN or de, or a LANGID of four hex digits such as 0409";

}  // namespace

bool ParsePublisherOption(const std::string& option, const std::string& value, PackOptions* options, std::string* error) {
  std::uint16_t language = 0;
  if (option == "--version-language") {
    if (!ParseLanguage(value, &language)) {
      *error = "--version-language takes " + std::string(kLanguageForms) + ": " + value;
      return false;
    }
    options->versionLanguage = language;
    return true;
  }
  const std::size_t split = value.find('=');
  if (split == std::string::npos || split + 1 == value.size()) {
    *error = "--texts takes LANG=FILE, as in --texts en-US=en.txt: " + value;
    return false;
  }
  const std::string tag = value.substr(0, split);
  if (!ParseLanguage(tag, &language)) {
    *error = "--texts takes LANG=FILE with LANG " + std::string(kLanguageForms) + ": " + tag;
    return false;
  }
  for (const auto& [given, file] : options->texts) {
    if (given == language) {
      *error = "--texts names language " + tag + " twice";
      return false;
    }
  }
  options->texts.emplace_back(language, PathOf(value.substr(split + 1)));
  return true;
}

bool ApplyPublisherOptions(const PackOptions& options, EmbedOptions* embed, std::string* error) {
  if (!options.texts.empty()) {
    std::vector<TextSet> sets;
    for (const auto& [language, file] : options.texts) {
      TextSet set;
      if (!ReadTextsFile(file, language, &set, error)) return false;
      sets.push_back(set);
    }
    embed->dataResources.emplace_back(kTextsResourceId, BuildTextsResource(sets));
  }
  if (!options.theme.empty()) {
    SplashTheme theme;
    if (!ReadThemeFile(options.theme, &theme, error)) return false;
    embed->dataResources.emplace_back(kSplashThemeResourceId, BuildThemeResource(theme));
  }
  if (!options.silentWhen.empty()) {
    embed->dataResources.emplace_back(kSilentArgumentsResourceId, BuildSilentArgumentsResource(options.silentWhen));
  }
  ProductIdentity identity = MakeProductIdentity(options.versionInfo, options.versionLanguage, options.output);
  embed->versionStrings = identity.versionStrings;
  embed->versionStringsRemoved = identity.versionStringsRemoved;
  embed->versionLanguage = identity.versionLanguage;
  embed->manifestDescription = identity.manifestDescription;
  embed->manifestAssemblyName = identity.manifestAssemblyName;
  embed->manifestAssemblyVersion = identity.manifestAssemblyVersion;
  return true;
}

}  // namespace quillmar
