#include "tools/pe/theme_file.h"

#include <cstdio>
#include <cstring>

#include "tools/host/host_io.h"
#include "tools/pe/key_value_file.h"

namespace quillmar {

const char* const kSplashColourKeyNames[kSplashColourCount] = {"background", "frame",     "title",  "status",
                                                               "bar_track",  "bar",       "percent"};

namespace {

std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

int KeyIndex(const std::string& key) {
  for (std::size_t i = 0; i < kSplashColourCount; ++i) {
    if (key == kSplashColourKeyNames[i]) return static_cast<int>(i);
  }
  return -1;
}

std::string KeyList() {
  std::string list;
  for (std::size_t i = 0; i < kSplashColourCount; ++i) list += std::string(i == 0 ? "" : ", ") + kSplashColourKeyNames[i];
  return list;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" as 0x00BBGGRR. False for anything else.
bool ParseColour(const std::string& text, std::uint32_t* colour) {
  if (text.size() != 7 || text[0] != '#') return false;
  std::uint32_t rgb = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return false;
    rgb = rgb << 4 | static_cast<std::uint32_t>(digit);
  }
  *colour = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
  return true;
}

void PutU32(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool ParseThemeFile(const std::vector<std::uint8_t>& bytes, SplashTheme* theme, std::string* error) {
  std::vector<KeyValueLine> lines;
  if (!ReadKeyValueLines(bytes, &lines, error)) return false;
  SplashTheme read;
  for (const KeyValueLine& line : lines) {
    const std::string where = LinePrefix(line.lineNumber);
    const int index = KeyIndex(line.key);
    if (index < 0) {
      *error = where + "unknown key \"" + line.key + "\"; the keys are " + KeyList();
      return false;
    }
    if (read.given[index]) {
      *error = where + line.key + " is given a second time";
      return false;
    }
    if (!ParseColour(line.value, &read.colour[index])) {
      *error = where + line.key + " is not a colour #RRGGBB (six hex digits, as in #1E90FF): \"" + line.value + "\"";
      return false;
    }
    read.given[index] = true;
  }
  *theme = read;
  return true;
}

bool ReadThemeFile(const std::filesystem::path& file, SplashTheme* theme, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(file, &bytes, &reason)) {
    *error = "cannot read the theme file " + Text(file) + ": " + reason;
    return false;
  }
  if (!ParseThemeFile(bytes, theme, &reason)) {
    *error = "the theme file " + Text(file) + " cannot be used: " + reason;
    return false;
  }
  return true;
}

std::vector<std::uint8_t> BuildThemeResource(const SplashTheme& theme) {
  std::vector<std::uint8_t> out(kSplashThemeSize, 0);
  std::memcpy(out.data(), kSplashThemeMagic, sizeof(kSplashThemeMagic));
  out[4] = static_cast<std::uint8_t>(kSplashThemeVersion);
  out[5] = static_cast<std::uint8_t>(kSplashThemeVersion >> 8);
  std::uint32_t mask = 0;
  for (std::size_t key = 0; key < kSplashColourCount; ++key) {
    if (!theme.given[key]) continue;
    mask |= 1u << key;
    PutU32(&out, kSplashThemeHeaderSize + 4 * key, theme.colour[key]);
  }
  out[6] = static_cast<std::uint8_t>(mask);
  out[7] = static_cast<std::uint8_t>(mask >> 8);
  return out;
}

bool ReadThemeResource(const std::uint8_t* data, std::uint32_t size, SplashTheme* theme) {
  // Taken over zeros, so each colour given is the resource's own, whatever the built-in one is.
  SplashColours colours = {};
  if (!ApplySplashTheme(data, size, &colours)) return false;
  const std::uint32_t mask = data[6] | data[7] << 8;
  SplashTheme read;
  for (std::size_t key = 0; key < kSplashColourCount; ++key) {
    read.given[key] = (mask >> key & 1) != 0;
    read.colour[key] = read.given[key] ? colours.colour[key] : 0;
  }
  *theme = read;
  return true;
}

std::string ColourText(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof(text), "#%02X%02X%02X", colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
  return text;
}

}  // namespace quillmar
