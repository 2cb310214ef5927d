#include "platform/setup_location.h"

#include <windows.h>

namespace quillmar {
namespace {

constexpr DWORD kFirstPathCapacity = 128;
constexpr DWORD kLongestPath = 32768;  // the longest path the system has, with its terminator

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

}  // namespace

void PublishOwnProgramPath(const char16_t* name) {
  // A result that fills the whole buffer may have been cut: try again with twice the room.
  for (DWORD capacity = kFirstPathCapacity; capacity <= kLongestPath; capacity *= 2) {
    wchar_t* path = new wchar_t[capacity];
    DWORD length = GetModuleFileNameW(nullptr, path, capacity);
    if (length < capacity) {
      path[length] = L'\0';
      SetEnvironmentVariableW(Wide(name), path);
      delete[] path;
      return;
    }
    delete[] path;
  }
  SetEnvironmentVariableW(Wide(name), L"");
}

void PublishCurrentDirectory(const char16_t* name) {
  // Nothing else in the process changes the directory between the two calls.
  DWORD needed = GetCurrentDirectoryW(0, nullptr);
  wchar_t* directory = new wchar_t[needed + 1];
  DWORD length = needed != 0 ? GetCurrentDirectoryW(needed, directory) : 0;
  directory[length < needed ? length : 0] = L'\0';
  SetEnvironmentVariableW(Wide(name), directory);
  delete[] directory;
}

}  // namespace quillmar
