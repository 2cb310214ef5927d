#include "tools/pe/texts_file.h"

#include <cstring>

#include "platform/text_conversion.h"
#include "texts/texts_resource.h"
#include "tools/host/host_io.h"
#include "tools/pe/key_value_file.h"

namespace quillmar {

const char* const kUserTextKeyNames[kUserTextCount] = {"caption",        "splash_title",   "splash_status",
                                                       "unpack_failure", "launch_failure", "font"};

namespace {

// Common language names and their LANGIDs; a primary language alone stands for all its
// regions (SUBLANG_NEUTRAL).
struct LanguageName {
  const char* name;
  std::uint16_t language;
};

constexpr LanguageName kLanguageNames[] = {
    {"ar", 0x0001},    {"ar-sa", 0x0401}, {"ar-eg", 0x0C01}, {"bg", 0x0002},    {"bg-bg", 0x0402}, {"ca", 0x0003},
    {"ca-es", 0x0403}, {"zh", 0x0004},    {"zh-cn", 0x0804}, {"zh-tw", 0x0404}, {"zh-hk", 0x0C04}, {"zh-sg", 0x1004},
    {"zh-mo", 0x1404}, {"zh-hans", 0x0004}, {"zh-hant", 0x7C04}, {"cs", 0x0005}, {"cs-cz", 0x0405}, {"da", 0x0006},
    {"da-dk", 0x0406}, {"de", 0x0007},    {"de-de", 0x0407}, {"de-ch", 0x0807}, {"de-at", 0x0C07}, {"de-lu", 0x1007},
    {"el", 0x0008},    {"el-gr", 0x0408}, {"en", 0x0009},    {"en-us", 0x0409}, {"en-gb", 0x0809}, {"en-au", 0x0C09},
    {"en-ca", 0x1009}, {"en-nz", 0x1409}, {"en-ie", 0x1809}, {"en-za", 0x1C09}, {"en-in", 0x4009}, {"en-sg", 0x4809},
    {"es", 0x000A},    {"es-es", 0x0C0A}, {"es-mx", 0x080A}, {"es-ar", 0x2C0A}, {"es-co", 0x240A}, {"es-cl", 0x340A},
    {"es-us", 0x540A}, {"fi", 0x000B},    {"fi-fi", 0x040B}, {"fr", 0x000C},    {"fr-fr", 0x040C}, {"fr-be", 0x080C},
    {"fr-ca", 0x0C0C}, {"fr-ch", 0x100C}, {"fr-lu", 0x140C}, {"he", 0x000D},    {"he-il", 0x040D}, {"hu", 0x000E},
    {"hu-hu", 0x040E}, {"is", 0x000F},    {"is-is", 0x040F}, {"it", 0x0010},    {"it-it", 0x0410}, {"it-ch", 0x0810},
    {"ja", 0x0011},    {"ja-jp", 0x0411}, {"ko", 0x0012},    {"ko-kr", 0x0412}, {"nl", 0x0013},    {"nl-nl", 0x0413},
    {"nl-be", 0x0813}, {"nb", 0x0014},    {"nb-no", 0x0414}, {"nn-no", 0x0814}, {"pl", 0x0015},    {"pl-pl", 0x0415},
    {"pt", 0x0016},    {"pt-br", 0x0416}, {"pt-pt", 0x0816}, {"ro", 0x0018},    {"ro-ro", 0x0418}, {"ru", 0x0019},
    {"ru-ru", 0x0419}, {"hr", 0x001A},    {"hr-hr", 0x041A}, {"sk", 0x001B},    {"sk-sk", 0x041B}, {"sq-al", 0x041C},
    {"sv", 0x001D},    {"sv-se", 0x041D}, {"sv-fi", 0x081D}, {"th", 0x001E},    {"th-th", 0x041E}, {"tr", 0x001F},
    {"tr-tr", 0x041F}, {"ur-pk", 0x0420}, {"id", 0x0021},    {"id-id", 0x0421}, {"uk", 0x0022},    {"uk-ua", 0x0422},
    {"be-by", 0x0423}, {"sl", 0x0024},    {"sl-si", 0x0424}, {"et", 0x0025},    {"et-ee", 0x0425}, {"lv", 0x0026},
    {"lv-lv", 0x0426}, {"lt", 0x0027},    {"lt-lt", 0x0427}, {"fa", 0x0029},    {"fa-ir", 0x0429}, {"vi", 0x002A},
    {"vi-vn", 0x042A}, {"hy-am", 0x042B}, {"eu-es", 0x042D}, {"mk-mk", 0x042F}, {"af-za", 0x0436}, {"ka-ge", 0x0437},
    {"hi", 0x0039},    {"hi-in", 0x0439}, {"ms", 0x003E},    {"ms-my", 0x043E}, {"kk-kz", 0x043F}, {"sw-ke", 0x0441},
    {"bn-in", 0x0445}, {"ta-in", 0x0449}, {"te-in", 0x044A}, {"mr-in", 0x044E}, {"gl-es", 0x0456}, {"fil-ph", 0x0464},
    {"sr-latn-rs", 0x241A}, {"sr-cyrl-rs", 0x281A},
};

std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

int KeyIndex(const std::string& key) {
  for (std::size_t i = 0; i < kUserTextCount; ++i) {
    if (key == kUserTextKeyNames[i]) return static_cast<int>(i);
  }
  return -1;
}

std::string KeyList() {
  std::string list;
  for (std::size_t i = 0; i < kUserTextCount; ++i) list += std::string(i == 0 ? "" : ", ") + kUserTextKeyNames[i];
  return list;
}

void PutU16(std::vector<std::uint8_t>* out, std::size_t at, std::uint16_t value) {
  (*out)[at] = static_cast<std::uint8_t>(value);
  (*out)[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool ParseLanguage(const std::string& text, std::uint16_t* language) {
  std::string lower;
  for (char c : text) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c == '_' ? '-' : c);
  if (lower.size() == 4 && lower.find_first_not_of("0123456789abcdef") == std::string::npos) {
    *language = static_cast<std::uint16_t>(std::stoul(lower, nullptr, 16));
    return *language != 0;
  }
  for (const LanguageName& name : kLanguageNames) {
    if (lower == name.name) {
      *language = name.language;
      return true;
    }
  }
  return false;
}

std::string LanguageTag(std::uint16_t language) {
  for (const LanguageName& name : kLanguageNames) {
    if (name.language != language) continue;
    // The first part in lower case, a script in title case, a region in upper case.
    std::string tag;
    std::size_t part = 0;
    for (std::size_t i = 0, start = 0; i <= std::strlen(name.name); ++i) {
      if (name.name[i] != '-' && name.name[i] != '\0') continue;
      std::string piece(name.name + start, name.name + i);
      if (part > 0 && piece.size() == 2) {
        for (char& c : piece) c = static_cast<char>(c - 'a' + 'A');
      } else if (part > 0 && piece.size() == 4) {
        piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
      }
      tag += (part++ == 0 ? "" : "-") + piece;
      start = i + 1;
    }
    return tag;
  }
  return {};
}

bool ParseTextsFile(const std::vector<std::uint8_t>& bytes, TextSet* set, std::string* error) {
  std::vector<KeyValueLine> lines;
  if (!ReadKeyValueLines(bytes, &lines, error)) return false;
  bool given[kUserTextCount] = {};
  for (const KeyValueLine& line : lines) {
    const std::string where = LinePrefix(line.lineNumber);
    const std::string& key = line.key;
    const std::string& value = line.value;
    const int index = KeyIndex(key);
    if (index < 0) {
      *error = where + "unknown key \"" + key + "\"; the keys are " + KeyList();
      return false;
    }
    if (given[index]) {
      *error = where + key + " is given a second time";
      return false;
    }
    if (value.empty()) {
      *error = where + key + " has no text (leave the line out to keep the built-in text)";
      return false;
    }
    for (char c : value) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        *error = where + key + " holds a control character";
        return false;
      }
    }
    const std::u16string text = Utf8ToWide(value);
    const std::size_t limit = index == kFontFaceText ? kMaxFontFaceLength : kMaxUserTextLength;
    if (text.size() > limit) {
      *error = where + key + " is " + std::to_string(text.size()) + " UTF-16 units long; at most " +
               std::to_string(limit) + " fit";
      return false;
    }
    if (index == kLaunchFailureText && text.find(kErrorCodePlaceholder) == std::u16string::npos) {
      *error = where + "launch_failure has no {code} where the error code goes";
      return false;
    }
    set->texts[index] = text;
    given[index] = true;
  }
  return true;
}

bool ReadTextsFile(const std::filesystem::path& file, std::uint16_t language, TextSet* set, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(file, &bytes, &reason)) {
    *error = "cannot read the texts file " + Text(file) + ": " + reason;
    return false;
  }
  *set = TextSet();
  set->language = language;
  if (!ParseTextsFile(bytes, set, &reason)) {
    *error = "the texts file " + Text(file) + " cannot be used: " + reason;
    return false;
  }
  return true;
}

std::vector<std::uint8_t> BuildTextsResource(const std::vector<TextSet>& sets) {
  const std::size_t recordSize = kTextsSetRecordPrefix + 4 * kUserTextCount;
  std::vector<std::uint8_t> out(kTextsHeaderSize + sets.size() * recordSize, 0);
  std::memcpy(out.data(), kTextsMagic, sizeof(kTextsMagic));
  PutU16(&out, 4, static_cast<std::uint16_t>(sets.size()));
  PutU16(&out, 6, static_cast<std::uint16_t>(kUserTextCount));
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const std::size_t record = kTextsHeaderSize + s * recordSize;
    PutU16(&out, record, sets[s].language);
    for (std::size_t slot = 0; slot < kUserTextCount; ++slot) {
      const std::u16string& text = sets[s].texts[slot];
      if (text.empty()) continue;
      PutU32(&out, record + kTextsSetRecordPrefix + 4 * slot, static_cast<std::uint32_t>(out.size()));
      for (char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
      }
      out.push_back(0);
      out.push_back(0);
    }
  }
  return out;
}

}  // namespace quillmar
