// The publisher's splash colours (--theme FILE) and the theme resource that carries them into
// the setup (RT_RCDATA 104, resources/resource_ids.h).
//
// The file is UTF-8, one "key = value" a line (tools/pe/key_value_file.h: a leading byte-order
// mark is skipped, blanks and tabs around key and value are dropped, empty lines and lines that
// begin with '#' are skipped). Keys: background, frame, title, status, bar_track, bar, percent;
// each value a colour "#RRGGBB" (six hex digits, either case). A colour left out keeps the
// built-in one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "splash/splash_theme.h"

namespace quillmar {

// The name of each key in a theme file, indexed by SplashColourKey.
extern const char* const kSplashColourKeyNames[kSplashColourCount];

// The colours a theme gives.
struct SplashTheme {
  bool given[kSplashColourCount] = {};         // whether the theme gives the colour, by SplashColourKey
  std::uint32_t colour[kSplashColourCount] = {};  // 0x00BBGGRR where given, else 0
};

// Reads the theme file `bytes` into `*theme`. False with `error` saying which line is wrong and
// why: bytes that are not UTF-8, a line without '=', an unknown key, a key given twice, a value
// that is not "#RRGGBB".
bool ParseThemeFile(const std::vector<std::uint8_t>& bytes, SplashTheme* theme, std::string* error);

// Reads `--theme FILE`'s file. False with `error` naming the file.
bool ReadThemeFile(const std::filesystem::path& file, SplashTheme* theme, std::string* error);

// The theme resource holding `theme`.
std::vector<std::uint8_t> BuildThemeResource(const SplashTheme& theme);

// What the theme resource `data[0 .. size)` gives, read as the bootstrap reads it
// (ApplySplashTheme). False when it does not hold together, so the bootstrap ignores it.
bool ReadThemeResource(const std::uint8_t* data, std::uint32_t size, SplashTheme* theme);

// A colour 0x00BBGGRR as "#RRGGBB", upper-case.
std::string ColourText(std::uint32_t colour);

}  // namespace quillmar
