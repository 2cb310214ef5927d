#include "platform/system_path_win.h"

#include <vector>

#include "platform/system_limits.h"

namespace quillmar {
namespace {

// CreateDirectoryW's limit is the lowest of the calls the layer makes: MAX_PATH less room
// for an 8.3 file name.
constexpr size_t kPlainPathLimit = kMaxPath - 12;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::wstring JoinComponents(const WideString& path, size_t start) {
  std::wstring joined;
  size_t i = start;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    size_t end = i;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > i) {
      WideString component = path.substr(i, end - i);
      if (component != u".") {
        if (!joined.empty()) joined += L'\\';
        joined.append(reinterpret_cast<const wchar_t*>(component.data()), component.size());
      }
    }
    i = end;
  }
  return joined;
}

}  // namespace

std::wstring ToSystemPath(const WideString& path) {
  std::wstring plain(reinterpret_cast<const wchar_t*>(path.data()), path.size());
  if (path.size() < kPlainPathLimit) return plain;
  bool drive = path.size() >= 3 && path[1] == u':' && IsSeparator(path[2]);
  bool unc = path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != u'?' && path[2] != u'.';
  if (drive) {
    std::wstring rest = JoinComponents(path, 3);
    std::wstring result = L"\\\\?\\";
    result += static_cast<wchar_t>(path[0]);
    result += L":\\";
    return result + rest;
  }
  if (unc) return L"\\\\?\\UNC\\" + JoinComponents(path, 2);
  return plain;
}

}  // namespace quillmar
