// What the installer learns about the setup from its environment.
#pragma once

namespace quillmar {

// The variables the installer inherits.
inline constexpr char16_t kSetupPathVariable[] = u"QUILLMAR_SETUP_PATH";              // the setup's own full path
inline constexpr char16_t kCallerDirectoryVariable[] = u"QUILLMAR_CALLER_DIRECTORY";  // where it was started from

// Sets both in this process, from the setup's own path (PublishOwnProgramPath) and the current
// directory at this moment (PublishCurrentDirectory), so that the installer, started later without an
// environment block of its own, inherits them: it finds what lies beside the setup, and can
// resolve relative paths of its command line against the directory the user started from,
// while its own current directory is the runtime tree. A value that cannot be learned is set
// empty.
void PublishSetupLocation();

}  // namespace quillmar
