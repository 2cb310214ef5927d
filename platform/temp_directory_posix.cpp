/*
 * Derives the temporary directory from the environment on each call, leaving `*out` untouched on
 * failure.
 */
#include "platform/temp_directory.h"

#include <cstdlib>
#include <string>

#include "platform/posix_path.h"
#include "platform/system_limits.h"

namespace quillmar {

bool GetTempDirectory(WideString* out) {
  const char* value = std::getenv("TMPDIR");
  std::string directory = value != nullptr ? value : "/tmp";
  // An unset TMPDIR falls back to "/tmp"; one set but empty fails.
  if (directory.empty()) return false;
  if (directory.back() != '/') directory += '/';
  WideString wide = FromNativePath(directory);
  if (wide.size() >= kMaxPath) return false;
  *out = wide;
  return true;
}

}  // namespace quillmar
