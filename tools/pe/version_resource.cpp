#include "tools/pe/version_resource.h"

#include <algorithm>

#include "tools/pe/pe_image.h"

namespace quillmar {
namespace {

constexpr std::uint16_t kBinaryValue = 0;  // wType: the value is bytes
constexpr std::uint16_t kTextValue = 1;    // wType: the value is UTF-16 text, wValueLength counted in units
constexpr std::size_t kNodeHeaderSize = 6;  // wLength, wValueLength, wType
constexpr std::size_t kFileVersionOffset = 8;     // dwFileVersionMS in VS_FIXEDFILEINFO
constexpr std::size_t kProductVersionOffset = 16;  // dwProductVersionMS
constexpr std::size_t kFixedFileInfoSize = 52;

// One node of the tree: a key, a value and children, each node 4-byte aligned.
struct VersionNode {
  std::u16string key;
  std::uint16_t type;
  std::vector<std::uint8_t> value;
  std::vector<VersionNode> children;
};

std::size_t Align4(std::size_t offset) { return (offset + 3) & ~static_cast<std::size_t>(3); }

bool ParseNode(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t end, VersionNode* node) {
  if (at + kNodeHeaderSize > end) return false;
  const std::size_t length = ReadU16(bytes, at);
  const std::size_t valueLength = ReadU16(bytes, at + 2);
  node->type = ReadU16(bytes, at + 4);
  if (length < kNodeHeaderSize || at + length > end) return false;
  const std::size_t nodeEnd = at + length;
  std::size_t cursor = at + kNodeHeaderSize;
  node->key.clear();
  while (true) {
    if (cursor + 2 > nodeEnd) return false;
    const char16_t unit = static_cast<char16_t>(ReadU16(bytes, cursor));
    cursor += 2;
    if (unit == 0) break;
    node->key.push_back(unit);
  }
  cursor = Align4(cursor);
  const std::size_t valueBytes = node->type == kTextValue ? 2 * valueLength : valueLength;
  if (cursor + valueBytes > nodeEnd && valueBytes != 0) return false;
  node->value.assign(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(cursor, nodeEnd)),
                     bytes.begin() + static_cast<std::ptrdiff_t>(std::min(cursor + valueBytes, nodeEnd)));
  cursor = Align4(cursor + valueBytes);
  node->children.clear();
  while (cursor + kNodeHeaderSize <= nodeEnd) {
    VersionNode child;
    if (!ParseNode(bytes, cursor, nodeEnd, &child)) return false;
    cursor = Align4(cursor + ReadU16(bytes, cursor));
    node->children.push_back(std::move(child));
  }
  return true;
}

void WriteNode(const VersionNode& node, std::vector<std::uint8_t>* out) {
  const std::size_t at = out->size();
  out->resize(at + kNodeHeaderSize, 0);
  for (char16_t unit : node.key) {
    out->push_back(static_cast<std::uint8_t>(unit));
    out->push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  out->push_back(0);
  out->push_back(0);
  out->resize(Align4(out->size()), 0);
  out->insert(out->end(), node.value.begin(), node.value.end());
  for (const VersionNode& child : node.children) {
    out->resize(Align4(out->size()), 0);
    WriteNode(child, out);
  }
  WriteU16(out, at, static_cast<std::uint16_t>(out->size() - at));
  WriteU16(out, at + 2, static_cast<std::uint16_t>(node.type == kTextValue ? node.value.size() / 2 : node.value.size()));
  WriteU16(out, at + 4, node.type);
}

std::vector<std::uint8_t> TextValue(const std::u16string& text) {
  std::vector<std::uint8_t> value;
  for (char16_t unit : text) {
    value.push_back(static_cast<std::uint8_t>(unit));
    value.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  value.push_back(0);
  value.push_back(0);
  return value;
}

std::u16string Text(const std::vector<std::uint8_t>& value) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(value[i] | value[i + 1] << 8);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

bool Parse(const std::vector<std::uint8_t>& resource, VersionNode* root, std::string* error) {
  if (!ParseNode(resource, 0, resource.size(), root) || root->key != u"VS_VERSION_INFO") {
    *error = "its version resource is damaged";
    return false;
  }
  return true;
}

}  // namespace

bool ParseVersionNumbers(const std::string& text, std::uint32_t* mostSignificant, std::uint32_t* leastSignificant) {
  std::uint32_t parts[4] = {0, 0, 0, 0};
  std::size_t count = 0;
  std::size_t i = 0;
  while (true) {
    if (count == 4 || i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    std::uint32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(text[i++] - '0');
      if (value > 0xFFFF) return false;
    }
    parts[count++] = value;
    if (i == text.size()) break;
    if (text[i++] != '.') return false;
  }
  *mostSignificant = parts[0] << 16 | parts[1];
  *leastSignificant = parts[2] << 16 | parts[3];
  return true;
}

bool SetVersionStrings(std::vector<std::uint8_t>* resource, const std::vector<std::pair<std::string, std::u16string>>& strings,
                       std::string* error) {
  VersionNode root;
  if (!Parse(*resource, &root, error)) return false;
  for (const auto& [key, value] : strings) {
    const std::u16string wideKey(key.begin(), key.end());  // the keys are ASCII
    for (VersionNode& info : root.children) {
      if (info.key != u"StringFileInfo") continue;
      for (VersionNode& table : info.children) {
        bool found = false;
        for (VersionNode& entry : table.children) {
          if (entry.key != wideKey) continue;
          entry.type = kTextValue;
          entry.value = TextValue(value);
          found = true;
        }
        if (!found) table.children.push_back({wideKey, kTextValue, TextValue(value), {}});
      }
    }
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    const bool numeric = ParseVersionNumbers(std::string(value.begin(), value.end()), &high, &low) &&
                         std::all_of(value.begin(), value.end(), [](char16_t c) { return c < 0x80; });
    const std::size_t field = key == "FileVersion" ? kFileVersionOffset : key == "ProductVersion" ? kProductVersionOffset : 0;
    if (field != 0 && numeric && root.value.size() >= kFixedFileInfoSize) {
      WriteU32(&root.value, field, high);
      WriteU32(&root.value, field + 4, low);
    }
  }
  resource->clear();
  WriteNode(root, resource);
  return true;
}

bool RemoveVersionStrings(std::vector<std::uint8_t>* resource, const std::vector<std::string>& keys, std::string* error) {
  if (keys.empty()) return true;
  VersionNode root;
  if (!Parse(*resource, &root, error)) return false;
  for (VersionNode& info : root.children) {
    if (info.key != u"StringFileInfo") continue;
    for (VersionNode& table : info.children) {
      std::erase_if(table.children, [&](const VersionNode& entry) {
        return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) { return entry.key == std::u16string(key.begin(), key.end()); });
      });
    }
  }
  resource->clear();
  WriteNode(root, resource);
  return true;
}

bool SetVersionLanguage(std::vector<std::uint8_t>* resource, std::uint16_t language, std::string* error) {
  VersionNode root;
  if (!Parse(*resource, &root, error)) return false;
  bool tableFound = false;
  for (VersionNode& info : root.children) {
    if (info.key == u"StringFileInfo") {
      for (VersionNode& table : info.children) {
        if (table.key.size() != 8) continue;
        // Keep the letter case the key is written in.
        const bool upper = table.key.find_first_of(u"ABCDEF") != std::u16string::npos;
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        for (int i = 0; i < 4; ++i) table.key[i] = static_cast<char16_t>(digits[(language >> (12 - 4 * i)) & 0xF]);
        tableFound = true;
      }
    } else if (info.key == u"VarFileInfo") {
      for (VersionNode& var : info.children) {
        if (var.key == u"Translation" && var.value.size() >= 2) {
          var.value[0] = static_cast<std::uint8_t>(language);
          var.value[1] = static_cast<std::uint8_t>(language >> 8);
        }
      }
    }
  }
  if (!tableFound) {
    *error = "its version resource has no string table whose language could be set";
    return false;
  }
  resource->clear();
  WriteNode(root, resource);
  return true;
}

int VersionLanguage(const std::vector<std::uint8_t>& resource) {
  VersionNode root;
  std::string ignored;
  if (!Parse(resource, &root, &ignored)) return -1;
  for (const VersionNode& info : root.children) {
    if (info.key != u"StringFileInfo" || info.children.empty() || info.children[0].key.size() != 8) continue;
    const std::string key(info.children[0].key.begin(), info.children[0].key.begin() + 4);
    if (key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return -1;
    return static_cast<int>(std::stoul(key, nullptr, 16));
  }
  return -1;
}

bool ReadVersionStrings(const std::vector<std::uint8_t>& resource, std::vector<std::pair<std::u16string, std::u16string>>* strings,
                        std::string* error) {
  VersionNode root;
  if (!Parse(resource, &root, error)) return false;
  strings->clear();
  for (const VersionNode& info : root.children) {
    if (info.key != u"StringFileInfo" || info.children.empty()) continue;
    for (const VersionNode& entry : info.children[0].children) strings->emplace_back(entry.key, Text(entry.value));
    return true;
  }
  return true;
}

}  // namespace quillmar
