/*
 * Implements the scratch-file helpers with Win32 calls, passing paths through ToSystemPath except
 * while the scratch directory is being made. What depends on the system, such as read-only
 * protection and directory links, is found out by trying it and looking at the result.
 */
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/system_path_win.h"
#include "tests/archive/scratch_files.h"

namespace quillmar::test {

WideString MakeScratchDirectory() {
  // Shared by all calls in this process, while the process id in the name keeps test programs
  // running at the same time apart.
  static std::atomic<unsigned> counter{0};
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // A length above MAX_PATH is the size the buffer would have needed; temp then holds no usable
  // path.
  if (length == 0 || length > MAX_PATH) return WideString();
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[64];
    swprintf(name, 64, L"quillmar_archive_%lu_%u", GetCurrentProcessId(), counter.fetch_add(1));
    std::wstring path = std::wstring(temp) + name;
    // CreateDirectoryW fails on an existing name, so a leftover directory is never reused; the
    // loop moves on to the next number.
    if (CreateDirectoryW(path.c_str(), nullptr)) return WideString(reinterpret_cast<const char16_t*>(path.c_str()));
  }
  return WideString();
}

PathKind KindOf(const WideString& path) {
  DWORD attributes = GetFileAttributesW(ToSystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  // Tested before the directory attribute, because a directory link carries both and would
  // otherwise pass for a plain directory.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::kLink;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory : PathKind::kFile;
}

bool ReadWholeFile(const WideString& path, std::string* bytes) {
  HANDLE file = CreateFileW(ToSystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char chunk[65536];
  DWORD got = 0;
  // ReadFile reports the end of the file as success with 0 bytes, so ok stays true there and turns
  // false only on a read error.
  bool ok = true;
  while ((ok = ReadFile(file, chunk, sizeof(chunk), &got, nullptr) != 0) && got > 0) bytes->append(chunk, got);
  CloseHandle(file);
  return ok;
}

bool WriteWholeFile(const WideString& path, const std::string& bytes) {
  HANDLE file = CreateFileW(ToSystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  // The cast cuts sizes of 4 GiB and more, and the comparison with the full size then makes the
  // result false: 4 GiB + 1 would write 1 byte and fail.
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) != 0 && done == bytes.size();
  CloseHandle(file);
  return ok;
}

void SetReadOnly(const WideString& path, bool readOnly) {
  // This sets the whole attribute set, so others such as hidden are cleared too.
  SetFileAttributesW(ToSystemPath(path).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

bool ReadOnlyFilesAreProtected(const WideString& directory) {
  WideString probe = directory + u"\\read-only-probe";
  // A probe that cannot be written gives the same answer as missing protection.
  if (!WriteWholeFile(probe, "probe")) return false;
  SetReadOnly(probe, true);
  HANDLE file = CreateFileW(ToSystemPath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  bool refused = file == INVALID_HANDLE_VALUE;
  // The handle was opened without sharing, so the probe could not be deleted while it is open.
  if (!refused) CloseHandle(file);
  // DeleteFileW refuses a read-only file, so the attribute has to go first.
  SetReadOnly(probe, false);
  DeleteFileW(ToSystemPath(probe).c_str());
  return refused;
}

bool MakeDirectoryLink(const WideString& link, const WideString& target) {
  // Unprivileged creation needs developer mode on Windows; Wine reports success without making
  // anything, so the result is checked on the disk.
  CreateSymbolicLinkW(ToSystemPath(link).c_str(), ToSystemPath(target).c_str(),
                      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  return KindOf(link) == PathKind::kLink;
}

bool DeleteFileAt(const WideString& path) {
  return DeleteFileW(ToSystemPath(path).c_str()) != 0;
}

bool RemoveDirectoryAt(const WideString& path) {
  return RemoveDirectoryW(ToSystemPath(path).c_str()) != 0;
}

}  // namespace quillmar::test
