/*
 * Converts a stored name to a wide path with backslashes, then judges that converted form.
 */
#include "archive/member_placement.h"

#include "platform/text_conversion.h"

namespace quillmar {

WideString ConvertMemberName(const std::string& memberName) {
  WideString name = Utf8ToWide(memberName);
  for (char16_t& c : name) {
    if (c == u'/') c = u'\\';
  }
  return name;
}

MemberPlacement PlaceMember(const std::string& memberName, WideString* name, MemberNameVerdict* refusal) {
  *name = ConvertMemberName(memberName);
  // Returns with *refusal unset. Only a bare "." matches: "./" becomes ".\", goes through the
  // check and is placed.
  if (name->empty() || *name == u".") return MemberPlacement::kPassedOver;
  *refusal = CheckMemberName(*name);
  return *refusal == MemberNameVerdict::kAccepted ? MemberPlacement::kPlaced : MemberPlacement::kRefused;
}

}  // namespace quillmar
