// Choosing the run's texts from the setup's own texts resource.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

// Reads RT_RCDATA 102 of `module` in place and makes the set for the user's UI language the
// run's texts (see ChooseTextSet). Without that resource, or with a damaged one, the built-in
// set stays. Needs no heap.
void ChooseUserTexts(ModuleHandle module);

}  // namespace quillmar
