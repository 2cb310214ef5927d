#include "splash/splash_theme.h"

#include <cstring>

#include "platform/package_resource.h"

namespace quillmar {
namespace {

std::uint32_t ReadU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

constexpr std::uint32_t kKnownColourBits = (1u << kSplashColourCount) - 1;

}  // namespace

bool ApplySplashTheme(const std::uint8_t* data, std::uint32_t size, SplashColours* colours) {
  if (data == nullptr || size != kSplashThemeSize || std::memcmp(data, kSplashThemeMagic, sizeof(kSplashThemeMagic)) != 0) {
    return false;
  }
  const std::uint32_t version = data[4] | data[5] << 8;
  const std::uint32_t mask = data[6] | data[7] << 8;
  if (version != kSplashThemeVersion || (mask & ~kKnownColourBits) != 0) return false;
  // Every slot is checked before any colour is taken, so a damaged resource changes nothing.
  for (std::size_t key = 0; key < kSplashColourCount; ++key) {
    const std::uint32_t slot = ReadU32(data + kSplashThemeHeaderSize + 4 * key);
    if (slot > 0xFFFFFF || ((mask >> key & 1) == 0 && slot != 0)) return false;
  }
  for (std::size_t key = 0; key < kSplashColourCount; ++key) {
    if ((mask >> key & 1) != 0) colours->colour[key] = ReadU32(data + kSplashThemeHeaderSize + 4 * key);
  }
  return true;
}

SplashColours ChooseSplashColours(ModuleHandle module) {
  SplashColours colours = kDefaultSplashColours;
  ResourceBytes resource{nullptr, 0};
  if (FindDataResource(module, kSplashThemeResourceId, &resource)) {
    // A damaged resource leaves the built-in colours as they are.
    ApplySplashTheme(resource.data, resource.size, &colours);
  }
  return colours;
}

}  // namespace quillmar
