// Which converted member names may be joined to the runtime directory.
#pragma once

#include "platform/platform_types.h"

namespace quillmar {

// Why a member name is refused. Each refusal keeps the entry from landing outside the runtime
// directory or on something that is not a file in it.
enum class MemberNameVerdict {
  kAccepted,         // stays inside the runtime directory and names a file or directory there
  kParentComponent,  // a component that the system takes for ".." ("..", ". .", "... ", ...)
  kDesignator,       // a ':' anywhere: a drive ("C:x") or a stream ("x:y")
  kReservedDevice,   // a component that names a device ("CON", "nul.txt", "COM1 ", "CONIN$", ...)
  kTrailingDotOrBlank,  // a component ending in '.' or ' ' ("a.", "x.txt ", other than "."): the
                        // system drops those in a short path but keeps them in a "\\?\" one, so
                        // the same name would give two different trees by path length
};

// Judges a member name as the extractor holds it after conversion ('\' separators; '/' is
// taken as one too). Leading separators and empty or "." components are accepted: joined to
// the runtime directory they stay inside it.
MemberNameVerdict CheckMemberName(const WideString& name);

}  // namespace quillmar
