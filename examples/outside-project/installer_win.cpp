// The sample's installer: a Windows program that the setup starts once it has unpacked the
// tree; it only tells the user where it runs from.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t directory[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, directory);
  MessageBoxW(nullptr, directory, L"Sample installer", MB_OK);
  return 0;
}
