#include "tools/pe/installer_image.h"

#include <cstdio>

#include "tools/pe/pe_image.h"

namespace quillmar {
namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;   // IMAGE_FILE_MACHINE_I386
constexpr std::uint16_t kMachineAmd64 = 0x8664;  // IMAGE_FILE_MACHINE_AMD64
constexpr std::uint16_t kExecutableImage = 0x0002;  // IMAGE_FILE_EXECUTABLE_IMAGE
constexpr std::uint16_t kDll = 0x2000;              // IMAGE_FILE_DLL
constexpr std::size_t kCharacteristicsOffset = 18;  // in the COFF header
constexpr std::size_t kSubsystemOffset = 68;        // in the optional header (PE32 and PE32+)
constexpr std::uint16_t kSubsystemWindowsGui = 2;
constexpr std::uint16_t kSubsystemWindowsConsole = 3;

std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof(text), "0x%04X", value);
  return text;
}

}  // namespace

std::string InstallerImageRefusal(const std::vector<std::uint8_t>& image) {
  PeImage pe;
  std::string why;
  if (!ParsePeImage(image, &pe, &why)) return why + "; Windows cannot start it (error 193)";
  const std::uint16_t machine = ReadU16(image, pe.coffHeaderOffset);
  const std::uint16_t characteristics = ReadU16(image, pe.coffHeaderOffset + kCharacteristicsOffset);
  if ((characteristics & kDll) != 0) return "it is a DLL, not a program; the bootstrap starts it as a process";
  if ((characteristics & kExecutableImage) == 0) return "it is not marked as an executable image (an object file or a damaged link)";
  if (!((machine == kMachineAmd64 && pe.isPe32Plus) || (machine == kMachineI386 && !pe.isPe32Plus))) {
    return "it is built for another processor (machine " + Hex(machine) +
           "); the bootstrap runs on 64-bit Windows and starts x64 or x86 programs";
  }
  if (pe.optionalHeaderOffset + kSubsystemOffset + 2 > image.size()) return "its optional header is too short";
  const std::uint16_t subsystem = ReadU16(image, pe.optionalHeaderOffset + kSubsystemOffset);
  if (subsystem != kSubsystemWindowsGui && subsystem != kSubsystemWindowsConsole) {
    return "its subsystem " + std::to_string(subsystem) + " is neither a Windows GUI nor a console program";
  }
  return {};
}

}  // namespace quillmar
