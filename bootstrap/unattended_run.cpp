#include "bootstrap/unattended_run.h"

#include "bootstrap/argument_tail.h"
#include "bootstrap/boot_log.h"
#include "platform/argument_scanner.h"
#include "platform/package_resource.h"
#include "platform/process_info.h"
#include "platform/text_case.h"
#include "platform/user_interface.h"
#include "platform/window_station.h"

namespace quillmar {
namespace {

// Whether `argument` is one of the list's strings.
bool IsListed(const char16_t* argument, std::size_t length, const char16_t* list, std::size_t units) {
  std::size_t at = 0;
  while (at < units && list[at] != 0) {
    std::size_t end = at;
    while (end < units && list[end] != 0) ++end;
    if (EqualIgnoringCase(argument, length, list + at, end - at)) return true;
    // Steps over the NUL: after "/S" in units 0 and 1, the next string starts at 3. An
    // unterminated last string puts this past units, ending the loop.
    at = end + 1;
  }
  return false;
}

}  // namespace

bool HasSilentArgument(const char16_t* commandLine, std::size_t length, const std::uint8_t* list, std::uint32_t size) {
  if (list == nullptr || reinterpret_cast<std::uintptr_t>(list) % 2 != 0) return false;
  const auto* strings = reinterpret_cast<const char16_t*>(list);
  const std::size_t units = size / 2;
  // The arguments the installer receives: the tail, where it begins, split by the Windows rules.
  ArgumentScanner scanner{commandLine, length, ArgumentTailStart(commandLine, length)};
  char16_t argument[kMaxSilentArgumentLength];
  std::size_t argumentLength = 0;
  while (NextArgument(&scanner, argument, kMaxSilentArgumentLength, &argumentLength)) {
    // A longer argument equals no silent one.
    if (argumentLength <= kMaxSilentArgumentLength && IsListed(argument, argumentLength, strings, units)) return true;
  }
  return false;
}

void SettleUnattendedRun(ModuleHandle module) {
  // Stays false without the resource, so the desktop alone decides.
  bool silentArgument = false;
  ResourceBytes list{nullptr, 0};
  if (FindDataResource(module, kSilentArgumentsResourceId, &list)) {
    const WideString commandLine = RawCommandLine();
    silentArgument = HasSilentArgument(commandLine.data(), commandLine.size(), list.data, list.size);
  }
  const char* line = UnattendedLogLine(DecideUnattended(ProcessHasVisibleDesktop(), silentArgument));
  if (line == nullptr) return;
  LogLine(line);
  SuppressUserInterface();
}

}  // namespace quillmar
