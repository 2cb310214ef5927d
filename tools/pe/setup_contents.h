// What a packed setup carries besides its package, read back for --list: the publisher's text
// sets and silent arguments, the splash theme, the icon, the version information and the
// manifest's execution level.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/pe/theme_file.h"

namespace quillmar {

// One text set as the setup carries it.
struct CarriedTextSet {
  std::uint16_t language = 0;     // the LANGID it is for
  std::vector<std::string> keys;  // the texts it gives, by their names in a texts file, in slot order
};

// One image of icon group 1.
struct CarriedIconImage {
  unsigned width;   // pixels (an entry's 0 read as 256)
  unsigned height;  // pixels
};

struct SetupContents {
  std::vector<CarriedTextSet> textSets;           // RT_RCDATA 102, in order; empty when the setup has none
  bool textsDamaged = false;                      // RT_RCDATA 102 is there but cannot be read
  std::vector<std::u16string> silentArguments;    // RT_RCDATA 103, in order
  SplashTheme theme;                              // RT_RCDATA 104's colours; none given when there is none
  bool themeDamaged = false;                      // RT_RCDATA 104 is there but the bootstrap would ignore it
  std::vector<CarriedIconImage> iconImages;       // icon group 1, in its order; empty when there is none
  int versionLanguage = -1;                       // the version resource's string table language; -1 none
  std::vector<std::pair<std::u16string, std::u16string>> versionStrings;  // its strings, in order
  std::string executionLevel;                     // the manifest's requested level; empty when none
};

// Reads what the setup exe `file` carries, each resource found by its id (the package is never
// copied). False with `error` set when it is no PE image; a resource that cannot be found or
// read is left out.
bool ReadSetupContents(const std::vector<std::uint8_t>& file, SetupContents* contents, std::string* error);

}  // namespace quillmar
