#include "archive/member_name_check.h"

namespace quillmar {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t ToUpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// The system drops trailing dots and blanks from a component, so "..", ". .", "...", ".. "
// all climb one level. Any component made only of dots and blanks with two dots or more is
// taken for "..". A lone "." (with or without blanks) stays where it is.
bool IsParentComponent(const WideString& component) {
  int dots = 0;
  for (char16_t c : component) {
    if (c == u'.') {
      ++dots;
    } else if (c != u' ') {
      return false;
    }
  }
  return dots >= 2;
}

// Any component but "." itself that ends in a dot or a blank. (Those made of dots and blanks
// alone with two dots or more are taken for ".." first.)
bool EndsInDotOrBlank(const WideString& component) {
  if (component.empty() || component == u".") return false;
  return component.back() == u'.' || component.back() == u' ';
}

bool EqualsUpper(const WideString& text, const char16_t* upper) {
  size_t i = 0;
  for (; upper[i] != u'\0'; ++i) {
    if (i >= text.size() || ToUpperAscii(text[i]) != upper[i]) return false;
  }
  return i == text.size();
}

// A digit that the system accepts after "COM" and "LPT": 0 to 9 and the superscripts 1, 2, 3.
bool IsDevicePortDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

// Device names hold whatever follows a dot, and trailing blanks before it: "CON", "con.txt",
// "COM1 ", "Aux .js" all open a device rather than a file.
bool IsReservedDevice(const WideString& component) {
  WideString base = component.substr(0, component.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
    if (EqualsUpper(base, device)) return true;
  }
  if (base.size() == 4 && IsDevicePortDigit(base[3])) {
    WideString stem = base.substr(0, 3);
    if (EqualsUpper(stem, u"COM") || EqualsUpper(stem, u"LPT")) return true;
  }
  return false;
}

}  // namespace

MemberNameVerdict CheckMemberName(const WideString& name) {
  if (name.find(u':') != WideString::npos) return MemberNameVerdict::kDesignator;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    WideString component = name.substr(start, end - start);
    if (IsParentComponent(component)) return MemberNameVerdict::kParentComponent;
    if (IsReservedDevice(component)) return MemberNameVerdict::kReservedDevice;
    if (EndsInDotOrBlank(component)) return MemberNameVerdict::kTrailingDotOrBlank;
    start = end + 1;
  }
  return MemberNameVerdict::kAccepted;
}

}  // namespace quillmar
