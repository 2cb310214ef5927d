#include "platform/file_system.h"

#include <windows.h>
#include <sddl.h>

#include "platform/system_path_win.h"

namespace quillmar {

bool MakeDirectory(const WideString& path) {
  return CreateDirectoryW(ToSystemPath(path).c_str(), nullptr) != 0;
}

bool MakeProtectedDirectory(const WideString& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES security = {sizeof(security), descriptor, FALSE};
  bool made = CreateDirectoryW(ToSystemPath(path).c_str(), &security) != 0;
  LocalFree(descriptor);
  return made;
}

bool IsDirectory(const WideString& path) {
  DWORD attributes = GetFileAttributesW(ToSystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsLink(const WideString& path) {
  DWORD attributes = GetFileAttributesW(ToSystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool ListDirectory(const WideString& directory, const std::function<void(const DirectoryEntry&)>& visit) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(ToSystemPath(directory + u"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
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

bool DeleteFileAt(const WideString& path) {
  return DeleteFileW(ToSystemPath(path).c_str()) != 0;
}

bool RemoveDirectoryAt(const WideString& path) {
  return RemoveDirectoryW(ToSystemPath(path).c_str()) != 0;
}

FileHandle OpenFileForWrite(const WideString& path) {
  HANDLE file = CreateFileW(ToSystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

bool WriteToFile(FileHandle file, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written) {
  DWORD done = 0;
  BOOL ok = WriteFile(static_cast<HANDLE>(file), data, count, &done, nullptr);
  *written = done;
  return ok != 0;
}

void CloseFile(FileHandle file) {
  CloseHandle(static_cast<HANDLE>(file));
}

}  // namespace quillmar
