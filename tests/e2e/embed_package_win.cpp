// Test-side tool: writes a copy of a bootstrap stub with a package file as RT_RCDATA 101.
// Usage: embed_package STUB.exe PACKAGE.bin OUT.exe [ID]
// The package bytes are taken as they are, so a test can embed any damaged package it likes.
#include <windows.h>

#include <cstdio>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    fwprintf(stderr, L"usage: embed_package STUB.exe PACKAGE.bin OUT.exe [ID]\n");
    return 2;
  }
  int id = argc > 4 ? _wtoi(argv[4]) : 101;
  FILE* file = _wfopen(argv[2], L"rb");
  if (file == nullptr) {
    fwprintf(stderr, L"cannot read %ls\n", argv[2]);
    return 1;
  }
  std::vector<char> package;
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) package.insert(package.end(), chunk, chunk + got);
  fclose(file);
  if (!CopyFileW(argv[1], argv[3], FALSE)) {
    fwprintf(stderr, L"cannot copy %ls: %lu\n", argv[1], GetLastError());
    return 1;
  }
  HANDLE update = BeginUpdateResourceW(argv[3], FALSE);
  if (update == nullptr ||
      !UpdateResourceW(update, RT_RCDATA, MAKEINTRESOURCEW(id), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                       package.empty() ? nullptr : package.data(), static_cast<DWORD>(package.size())) ||
      !EndUpdateResourceW(update, FALSE)) {
    fwprintf(stderr, L"cannot update %ls: %lu\n", argv[3], GetLastError());
    return 1;
  }
  return 0;
}
