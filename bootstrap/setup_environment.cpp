/*
 * Puts the program's path and current directory into the environment for child processes.
 */
#include "bootstrap/setup_environment.h"

#include "platform/setup_location.h"

namespace quillmar {

void PublishSetupLocation() {
  PublishOwnProgramPath(kSetupPathVariable);
  PublishCurrentDirectory(kCallerDirectoryVariable);
}

}  // namespace quillmar
