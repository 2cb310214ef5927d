/*
 * Rewrites long absolute paths into the "\\?\" form, once building a string and once filling a
 * caller's buffer. Both versions apply the same length test, drive and UNC checks and component
 * clean-up, so a change to one belongs in the other too. Relative paths and those already starting
 * with "\\?\" or "\\.\" pass unchanged at any length.
 */
#include "platform/system_path_win.h"

#include <vector>

#include "platform/system_limits.h"

namespace quillmar {
namespace {

// CreateDirectoryW's limit is the lowest of the calls the layer makes: MAX_PATH less room
// for an 8.3 file name.
constexpr size_t kPlainPathLimit = kMaxPath - 12;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Runs of separators count as one and '/' becomes '\': from index 3, "C:\a//.\b/" gives "a\b". A
// ".." component is kept.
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
  // With the limit at 248, a path of 247 units stays plain and one of 248 is a candidate for
  // rewriting.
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

bool ToSystemPathInto(const WideString& path, wchar_t* out, std::size_t capacity) {
  std::size_t used = 0;
  auto put = [&](wchar_t unit) {
    // One unit stays reserved for the terminator, so a capacity of 4 accepts three units.
    if (used + 1 >= capacity) return false;
    out[used++] = unit;
    return true;
  };
  auto putAll = [&](const wchar_t* text) {
    for (; *text != L'\0'; ++text) {
      if (!put(*text)) return false;
    }
    return true;
  };
  // The components from `start` on, joined by '\', empty and "." ones left out.
  auto putComponents = [&](std::size_t start) {
    bool first = true;
    std::size_t i = start;
    while (i < path.size()) {
      while (i < path.size() && IsSeparator(path[i])) ++i;
      std::size_t end = i;
      while (end < path.size() && !IsSeparator(path[end])) ++end;
      bool dot = end == i + 1 && path[i] == u'.';
      if (end > i && !dot) {
        if (!first && !put(L'\\')) return false;
        for (std::size_t k = i; k < end; ++k) {
          if (!put(static_cast<wchar_t>(path[k]))) return false;
        }
        first = false;
      }
      i = end;
    }
    return true;
  };
  bool fits = true;
  bool drive = path.size() >= 3 && path[1] == u':' && IsSeparator(path[2]);
  bool unc = path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != u'?' && path[2] != u'.';
  if (path.size() >= kPlainPathLimit && drive) {
    fits = putAll(L"\\\\?\\") && put(static_cast<wchar_t>(path[0])) && putAll(L":\\") && putComponents(3);
  } else if (path.size() >= kPlainPathLimit && unc) {
    fits = putAll(L"\\\\?\\UNC\\") && putComponents(2);
  } else {
    for (char16_t unit : path) {
      if (!(fits = put(static_cast<wchar_t>(unit)))) break;
    }
  }
  // An empty path puts nothing and leaves `fits` true even with no room, so the capacity test is
  // what keeps the terminator from being written out of bounds. On false, `out` may hold an
  // unterminated part of the path.
  if (!fits || capacity == 0) return false;
  out[used] = L'\0';
  return true;
}

}  // namespace quillmar
