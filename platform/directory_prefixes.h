// Which directories lie on the way to a path's last component: the one rule that both the
// portable paths and the system's own form of a path (a "\\?\" path, a POSIX path) are walked
// by. Pure code, and it requests no memory, so a thread that must not ask the heap can use it.
#pragma once

#include <cstddef>

namespace quillmar {

template <typename Char>
constexpr bool IsPathSeparator(Char c) {
  return c == static_cast<Char>('\\') || c == static_cast<Char>('/');
}

// Calls visit(end) for each prefix path[0 .. end) to attempt, shortest first: every prefix of
// the directory part (all before the last separator) that ends just before a separator, then
// the directory part itself; each longer than the one before, never an empty prefix nor a drive
// designator ("C:") alone. Starts looking at `from` (the part before it, such as "\\?\", counts
// as present). Nothing when path[from .. length) has no separator.
template <typename Char, typename Visit>
void ForEachDirectoryPrefix(const Char* path, std::size_t length, std::size_t from, Visit&& visit) {
  std::size_t last = length;
  while (last > from && !IsPathSeparator(path[last - 1])) --last;
  if (last == from) return;
  const std::size_t parentLength = last - 1;  // the directory part: everything before the last separator
  std::size_t attempted = from;               // length of the prefix attempted last
  std::size_t start = from;
  if (parentLength >= from + 2 && path[from + 1] == static_cast<Char>(':')) {
    attempted = from + 2;  // a drive designator counts as present
    start = from + 3;
  }
  while (start <= parentLength) {
    std::size_t end = start;
    while (end < parentLength && !IsPathSeparator(path[end])) ++end;
    if (end > attempted) {
      visit(end);
      attempted = end;
    }
    if (end == parentLength) break;
    start = end + 1;
  }
}

}  // namespace quillmar
