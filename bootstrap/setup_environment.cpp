#include "bootstrap/setup_environment.h"

#include "platform/setup_location.h"

namespace quillmar {

void PublishSetupLocation() {
  SetInheritedEnvironmentVariable(kSetupPathVariable, OwnProgramPath());
  SetInheritedEnvironmentVariable(kCallerDirectoryVariable, CurrentDirectory());
}

}  // namespace quillmar
