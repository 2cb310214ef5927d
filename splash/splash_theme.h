// The splash's colours: the built-in ones, and the publisher's theme as the setup carries it
// (RT_RCDATA 104, laid out as resources/resource_ids.h says), read in place by the bootstrap.
// Portable and without heap; the packer writes the resource from the same constants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform_types.h"
#include "resources/resource_ids.h"

namespace quillmar {

// The colours a theme can give, in the order of the theme resource's mask bits and slots.
enum SplashColourKey : std::size_t {
  kSplashBackground,  // fill of the whole client area
  kSplashFrame,       // the frame's pen
  kSplashTitle,       // title text
  kSplashStatus,      // status line text
  kSplashBarTrack,    // the bar's track, the part not yet done
  kSplashBar,         // the bar's fill, the part done
  kSplashPercent,     // percentage label text
  kSplashColourCount,
};

// The built-in colours as 0x00BBGGRR (red in the lowest byte), the form the painter hands to GDI.
constexpr std::uint32_t kSplashBackgroundColour = 0x140B04;  // fill of the whole client area
constexpr std::uint32_t kSplashFrameColour = 0xFFE500;       // frame pen
constexpr std::uint32_t kSplashTitleColour = 0xFFE500;       // title text, the frame's colour
constexpr std::uint32_t kSplashStatusColour = 0xC8D79A;      // status line text
constexpr std::uint32_t kSplashTrackColour = 0x2A1C0A;       // progress track
constexpr std::uint32_t kSplashFillColour = 0xD62BFF;        // progress fill
constexpr std::uint32_t kSplashLabelColour = 0xFFFDC2;       // percentage label text

// Every colour the splash paints.
struct SplashColours {
  std::uint32_t colour[kSplashColourCount];  // 0x00BBGGRR, indexed by SplashColourKey
};

// The splash as it is without a theme.
constexpr SplashColours kDefaultSplashColours = {{kSplashBackgroundColour, kSplashFrameColour, kSplashTitleColour,
                                                  kSplashStatusColour, kSplashTrackColour, kSplashFillColour,
                                                  kSplashLabelColour}};

// The theme resource's fixed parts (resources/resource_ids.h).
constexpr char kSplashThemeMagic[4] = {'Q', 'M', 'T', 'H'};
constexpr std::uint16_t kSplashThemeVersion = 1;
constexpr std::uint32_t kSplashThemeHeaderSize = 8;  // magic, version, mask
constexpr std::uint32_t kSplashThemeSize = kSplashThemeHeaderSize + 4 * kSplashColourCount;

// The theme resource `data[0 .. size)` over `*colours`: each colour it gives replaces that one.
// False, with `*colours` unchanged, when it does not hold together: not kSplashThemeSize bytes,
// another magic or version, a mask bit beyond the known colours, a slot above 0x00FFFFFF or a
// slot of a colour not given that is not 0.
bool ApplySplashTheme(const std::uint8_t* data, std::uint32_t size, SplashColours* colours);

// The colours of this run: the built-in ones, with those that RT_RCDATA 104 of `module` gives
// in their place. No resource, or one that does not hold together, leaves every colour built
// in: a damaged theme never stops a run. Reads the resource in place; needs no heap.
SplashColours ChooseSplashColours(ModuleHandle module);

}  // namespace quillmar
