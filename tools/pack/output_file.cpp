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

bool OpenOutputFile(const std::filesystem::path& target, OutputFile* output, std::string* error) {
  output->target = target;
  output->partial = target;
  output->partial += ".partial";
  std::error_code status;
  if (std::filesystem::is_directory(target, status)) {
    *error = "cannot write " + Text(target) + ": " + ErrorText(EISDIR);
    return false;
  }
  std::error_code ignored;
  std::filesystem::remove(HostLongPath(output->partial), ignored);
  output->file = OpenHostFile(output->partial, "wb");
  if (output->file == nullptr) {
    const int reason = errno;
    *error = "cannot write " + Text(target) + ": " + ErrorText(reason);
    const std::filesystem::path parent = target.parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, status)) {
      *error += " (the directory " + Text(parent) + " does not exist)";
    }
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
  if (!output->partial.empty()) {
    std::error_code ignored;
    std::filesystem::remove(HostLongPath(output->partial), ignored);
  }
}

}  // namespace quillmar
