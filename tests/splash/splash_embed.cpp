// Test-side tool: copies the bootstrap stub and adds a package to the copy as RT_RCDATA 101.
// Usage: splash_embed STUB PACKAGE OUTPUT
#include <windows.h>

#include <cstdio>
#include <vector>

// Reads the whole package into memory before the output is touched, then copies the stub over any
// existing output and writes the package into the copy's resources, so the stub itself stays
// unchanged. Exit code 2 means wrong usage, 1 a failed step and 0 success.
int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: splash_embed STUB PACKAGE OUTPUT\n");
    return 2;
  }
  FILE* file = _wfopen(argv[2], L"rb");
  if (file == nullptr) {
    std::fprintf(stderr, "splash_embed: cannot read the package\n");
    return 1;
  }
  std::vector<char> package;
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) package.insert(package.end(), chunk, chunk + got);
  std::fclose(file);
  if (!CopyFileW(argv[1], argv[3], FALSE)) {
    std::fprintf(stderr, "splash_embed: cannot copy the stub (error %lu)\n", GetLastError());
    return 1;
  }
  // FALSE keeps the resources the stub already carries. UpdateResourceW only queues the addition;
  // the file changes when EndUpdateResourceW is called with FALSE.
  HANDLE update = BeginUpdateResourceW(argv[3], FALSE);
  if (update == nullptr ||
      !UpdateResourceW(update, reinterpret_cast<LPCWSTR>(RT_RCDATA), MAKEINTRESOURCEW(101),
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), package.data(), static_cast<DWORD>(package.size())) ||
      !EndUpdateResourceW(update, FALSE)) {
    std::fprintf(stderr, "splash_embed: cannot add the package (error %lu)\n", GetLastError());
    return 1;
  }
  std::printf("splash_embed: %zu package bytes added\n", package.size());
  return 0;
}
