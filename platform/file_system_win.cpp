#include "platform/file_system.h"

#include <windows.h>
#include <sddl.h>
#include <winternl.h>

#include <cwchar>

#include "platform/directory_prefixes.h"
#include "platform/system_path_win.h"
// SystemPaths, over the form that system_path_win.h names.
#include "platform/system_path_list.h"

namespace quillmar {

bool MakeDirectory(const WideString& path) {
  return CreateDirectoryW(ToSystemPath(path).c_str(), nullptr) != 0;
}

DirectoryPin MakeProtectedDirectory(const WideString& path) {
  size_t cut = path.find_last_of(u"\\/");
  if (cut == WideString::npos || cut + 1 >= path.size()) return {};
  WideString parent = path.substr(0, cut);
  if (parent.size() == 2 && parent[1] == u':') parent += u'\\';
  WideString leaf = path.substr(cut + 1);
  if (leaf.size() * sizeof(wchar_t) > 0xFFFF) return {};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return {};
  }
  HANDLE folder = CreateFileW(ToSystemPath(parent).c_str(), FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  HANDLE directory = nullptr;
  if (folder != INVALID_HANDLE_VALUE) {
    UNICODE_STRING name;
    name.Buffer = const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(leaf.c_str()));
    name.Length = static_cast<USHORT>(leaf.size() * sizeof(wchar_t));
    name.MaximumLength = name.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, folder, descriptor);
    IO_STATUS_BLOCK status;
    NTSTATUS result = NtCreateFile(&directory, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes,
                                   &status, nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   FILE_CREATE, FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT |
                                   FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
    if (result < 0) directory = nullptr;
    CloseHandle(folder);
  }
  LocalFree(descriptor);
  return DirectoryPin(directory);
}

void ReleaseDirectoryPin(DirectoryPin pin) {
  if (pin) CloseHandle(static_cast<HANDLE>(pin.value));
}

bool ListDirectory(const WideString& directory, const std::function<void(const DirectoryEntry&)>& visit) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(ToSystemPath(directory + u"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  // FindFirstFileW has already filled in the first entry, so it is visited before the next is
  // asked for. The entries "." and ".." reach the visitor too.
  do {
    DirectoryEntry entry;
    entry.name = WideString(reinterpret_cast<const char16_t*>(data.cFileName));
    entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isReparsePoint = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    visit(entry);
  } while (FindNextFileW(find, &data) != 0);
  FindClose(find);
  return true;
}

FileHandle OpenListedFileForWrite(SystemPaths* paths, std::size_t index, bool* parentMissing) {
  HANDLE file = CreateFileW(ListedPath(paths, index), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  *parentMissing = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND;
  return file == INVALID_HANDLE_VALUE ? FileHandle() : FileHandle(file);
}

// A directory that already exists gives false with parentMissing false; IsListedDirectory tells
// that case from other failures.
bool MakeListedDirectory(SystemPaths* paths, std::size_t index, bool* parentMissing) {
  bool made = CreateDirectoryW(ListedPath(paths, index), nullptr) != 0;
  *parentMissing = !made && GetLastError() == ERROR_PATH_NOT_FOUND;
  return made;
}

bool IsListedDirectory(SystemPaths* paths, std::size_t index) {
  DWORD attributes = GetFileAttributesW(ListedPath(paths, index));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void MakeListedParents(SystemPaths* paths, std::size_t index) {
  wchar_t* path = ListedPath(paths, index);
  size_t length = wcslen(path);
  size_t from = wcsncmp(path, L"\\\\?\\", 4) == 0 ? 4 : 0;
  // Ends the stored path at each prefix in place, so no copy is needed, then puts the character
  // back. Results are ignored because a prefix that exists already fails harmlessly.
  ForEachDirectoryPrefix(path, length, from, [path](size_t end) {
    wchar_t kept = path[end];
    path[end] = L'\0';
    CreateDirectoryW(path, nullptr);
    path[end] = kept;
  });
}

bool WriteToFile(FileHandle file, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written) {
  DWORD done = 0;
  BOOL ok = WriteFile(static_cast<HANDLE>(file.value), data, count, &done, nullptr);
  *written = done;
  return ok != 0;
}

void CloseFile(FileHandle file) {
  CloseHandle(static_cast<HANDLE>(file.value));
}

}  // namespace quillmar
