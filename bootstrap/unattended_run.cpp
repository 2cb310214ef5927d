#include "bootstrap/unattended_run.h"

#include "bootstrap/boot_log.h"
#include "platform/command_line.h"
#include "platform/package_resource.h"
#include "platform/process_info.h"
#include "platform/text_case.h"
#include "platform/user_interface.h"
#include "platform/window_station.h"

namespace quillmar {

std::vector<WideString> ReadSilentArguments(const std::uint8_t* list, std::uint32_t size) {
  std::vector<WideString> arguments;
  if (list == nullptr) return arguments;
  WideString current;
  for (std::uint32_t at = 0; at + 1 < size; at += 2) {
    char16_t unit = static_cast<char16_t>(list[at] | list[at + 1] << 8);
    if (unit != 0) {
      current.push_back(unit);
      continue;
    }
    if (current.empty()) return arguments;
    arguments.push_back(current);
    current.clear();
  }
  if (!current.empty()) arguments.push_back(current);
  return arguments;
}

bool HasSilentArgument(const std::vector<WideString>& arguments, const std::vector<WideString>& silentArguments) {
  for (const WideString& argument : arguments) {
    for (const WideString& silent : silentArguments) {
      if (EqualIgnoringCase(argument, silent)) return true;
    }
  }
  return false;
}

UnattendedReason DecideUnattended(bool visibleDesktop, bool silentArgument) {
  if (!visibleDesktop) return UnattendedReason::kNoVisibleDesktop;
  if (silentArgument) return UnattendedReason::kSilentArgument;
  return UnattendedReason::kAttended;
}

const char* UnattendedLogLine(UnattendedReason reason) {
  switch (reason) {
    case UnattendedReason::kNoVisibleDesktop:
      return "[boot] unattended: no visible desktop, no splash and no box";
    case UnattendedReason::kSilentArgument:
      return "[boot] unattended: silent argument, no splash and no box";
    case UnattendedReason::kAttended:
      break;
  }
  return nullptr;
}

void SettleUnattendedRun(ModuleHandle module) {
  bool silentArgument = false;
  ResourceBytes list{nullptr, 0};
  if (FindDataResource(module, kSilentArgumentsResourceId, &list)) {
    std::vector<WideString> arguments = SplitCommandLine(RawCommandLine());
    if (!arguments.empty()) arguments.erase(arguments.begin());  // the program name
    silentArgument = HasSilentArgument(arguments, ReadSilentArguments(list.data, list.size));
  }
  const char* line = UnattendedLogLine(DecideUnattended(ProcessHasVisibleDesktop(), silentArgument));
  if (line == nullptr) return;
  LogLine(line);
  SuppressUserInterface();
}

}  // namespace quillmar
