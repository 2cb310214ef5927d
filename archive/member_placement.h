// Where a member of the archive lands under the runtime directory, judged once for the
// extractor and for every check that must agree with it.
#pragma once

#include <string>

#include "archive/member_name_check.h"
#include "platform/platform_types.h"

namespace quillmar {

enum class MemberPlacement {
  kPlaced,      // the name joins the runtime directory: create what the entry stands for
  kPassedOver,  // an empty name or ".": nothing is created, the walk goes on
  kRefused,     // the name rules refuse it: the extraction fails
};

// The member name (UTF-8 as stored) converted to a relative path with the platform's separator.
WideString ConvertMemberName(const std::string& memberName);

// Judges the member named `memberName`: sets *name to its converted name and, when refused,
// *refusal to the rule that refused it.
MemberPlacement PlaceMember(const std::string& memberName, WideString* name, MemberNameVerdict* refusal);

}  // namespace quillmar
