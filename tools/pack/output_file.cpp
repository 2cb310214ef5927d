#include "tools/pack/output_file.h"

#include <cerrno>
#include <system_error>

#include "tools/host/host_io.h"

namespace quillmar {
namespace {

std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

bool MakeParentDirectories(const std::filesystem::path& path, std::vector<std::filesystem::path>* made, std::string* error) {
  std::vector<std::filesystem::path> missing;  // innermost first
  std::error_code status;
  for (std::filesystem::path parent = path.parent_path(); !parent.empty() && !std::filesystem::exists(HostLongPath(parent), status);
       parent = parent.parent_path()) {
    missing.push_back(parent);
    if (parent == parent.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!std::filesystem::create_directory(HostLongPath(*it), status) && status) {
      *error = "cannot make the directory " + Text(*it) + ": " + status.message();
      return false;
    }
    made->push_back(*it);
  }
  return true;
}

bool OpenOutputFile(const std::filesystem::path& target, OutputFile* output, std::string* error) {
  output->target = target;
  output->partial = target;
  output->partial += ".partial";
  std::error_code status;
  if (std::filesystem::is_directory(target, status)) {
    *error = "cannot write " + Text(target) + ": " + ErrorText(EISDIR);
    return false;
  }
  std::string why;
  if (!MakeParentDirectories(target, &output->madeDirectories, &why)) {
    *error = "cannot write " + Text(target) + ": " + why;
    AbandonOutputFile(output);
    return false;
  }
  std::error_code ignored;
  std::filesystem::remove(HostLongPath(output->partial), ignored);
  output->file = OpenHostFile(output->partial, "wb");
  if (output->file == nullptr) {
    *error = "cannot write " + Text(target) + ": " + ErrorText(errno);
    AbandonOutputFile(output);
    return false;
  }
  return true;
}

bool FinishOutputFile(OutputFile* output, bool executable, std::string* error) {
  const bool closed = std::fclose(output->file) == 0;
  const int closeError = errno;
  output->file = nullptr;
  if (!closed) {
    *error = "cannot write " + Text(output->target) + ": " + ErrorText(closeError);
    AbandonOutputFile(output);
    return false;
  }
  std::error_code result;
  if (executable) {
    using std::filesystem::perms;
    std::filesystem::permissions(HostLongPath(output->partial),
                                 perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
                                 result);
    if (result) {
      *error = "cannot make " + Text(output->target) + " executable: " + result.message();
      AbandonOutputFile(output);
      return false;
    }
  }
  std::filesystem::rename(HostLongPath(output->partial), HostLongPath(output->target), result);
  if (result) {
    *error = "cannot write " + Text(output->target) + ": " + result.message();
    AbandonOutputFile(output);
    return false;
  }
  return true;
}

void AbandonOutputFile(OutputFile* output) {
  if (output->file != nullptr) std::fclose(output->file);
  output->file = nullptr;
  std::error_code ignored;
  if (!output->partial.empty()) std::filesystem::remove(HostLongPath(output->partial), ignored);
  // Innermost first; remove() leaves a directory that is not empty.
  for (auto it = output->madeDirectories.rbegin(); it != output->madeDirectories.rend(); ++it) {
    std::filesystem::remove(HostLongPath(*it), ignored);
  }
  output->madeDirectories.clear();
}

}  // namespace quillmar
