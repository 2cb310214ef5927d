#include "tools/tree/depfile.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "tools/host/host_io.h"

namespace quillmar {
namespace {

std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// An absolute path, '/' separated, escaped for a Makefile rule.
std::string Escaped(const std::filesystem::path& path) {
  std::error_code ignored;
  const std::u8string generic = std::filesystem::absolute(path, ignored).lexically_normal().generic_u8string();
  std::string text(generic.begin(), generic.end());
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      // Backslashes right before a blank are doubled, then the blank escaped.
      for (std::size_t k = i; k > 0 && text[k - 1] == '\\'; --k) out += '\\';
      out += '\\';
      out += c;
    } else if (c == '#') {
      out += "\\#";
    } else if (c == '$') {
      out += "$$";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string DepfileText(const std::filesystem::path& target, const std::filesystem::path& root, const RuntimeTree& tree) {
  // Named from the root as given, whatever form the listing used to reach the files.
  std::vector<std::string> dependencies = {Escaped(root)};
  for (const TreeEntry& entry : tree.entries) {
    dependencies.push_back(Escaped(root / std::filesystem::path(std::u8string(entry.memberName.begin(), entry.memberName.end()))));
  }
  std::string text = Escaped(target) + ":";
  for (const std::string& dependency : dependencies) text += " \\\n  " + dependency;
  text += "\n";
  for (const std::string& dependency : dependencies) text += "\n" + dependency + ":\n";
  return text;
}

bool WriteDepfile(const std::filesystem::path& path, const std::string& text, std::string* error) {
  std::filesystem::path partial = path;
  partial += ".partial";
  // A name left at the partial file's place goes first, so that what it links to (a file of
  // the tree, say, by a hard link) is never written through.
  std::error_code stale;
  std::filesystem::remove(partial, stale);
  std::FILE* file = OpenHostFile(partial, "wb");
  bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int reason = errno;
  if (file != nullptr && std::fclose(file) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  std::error_code status;
  if (ok) std::filesystem::rename(partial, path, status);
  if (!ok || status) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    *error = "cannot write the depfile " + Text(path) + ": " + (ok ? status.message() : ErrorText(reason));
    return false;
  }
  return true;
}

}  // namespace quillmar
