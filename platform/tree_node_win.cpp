#include "platform/tree_node.h"

#include <windows.h>
#include <winternl.h>

#include "platform/system_path_win.h"

namespace quillmar {
namespace {

// Enough to list, inspect, clear the attributes of and delete any entry we opened. An entry
// whose DACL refuses reading its data is opened without listing: it can still be deleted when
// it is a file or an empty directory.
constexpr ACCESS_MASK kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kNodeAccess = kDeleteAccess | FILE_LIST_DIRECTORY;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One query per entry, the cheapest that tells a link from a directory from a file: the
// attributes and reparse tag (a query of the full file information costs several times as much
// under Wine, where it was half of a large tree's removal). The attributes are kept for the
// deletion, which needs to know whether the entry is read-only.
bool Classify(HANDLE handle, TreeNode* node) {
  FILE_ATTRIBUTE_TAG_INFO info;
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof(info))) {
    CloseHandle(handle);
    return false;
  }
  node->handle = handle;
  node->attributes = info.FileAttributes;
  if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    node->kind = NodeKind::kLink;
  } else if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    node->kind = NodeKind::kDirectory;
  } else {
    node->kind = NodeKind::kFile;
  }
  return true;
}

}  // namespace

bool OpenTreeNode(const WideString& path, TreeNode* node) {
  std::wstring name = ToSystemPath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (ACCESS_MASK access : {kNodeAccess, kDeleteAccess}) {
    handle = CreateFileW(name.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  return Classify(handle, node);
}

namespace {

// NtCreateFile of the one component `name` inside the open directory `parent`, so no path above
// it is walked again.
NTSTATUS OpenChild(const TreeNode& parent, const WideString& name, ACCESS_MASK access, ULONG options, HANDLE* handle) {
  constexpr NTSTATUS kNameInvalid = static_cast<NTSTATUS>(0xC0000033L);  // STATUS_OBJECT_NAME_INVALID
  if (name.empty() || name.size() * sizeof(wchar_t) > 0xFFFF) return kNameInvalid;
  UNICODE_STRING objectName;
  objectName.Buffer = const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(name.c_str()));
  objectName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  objectName.MaximumLength = objectName.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, static_cast<HANDLE>(parent.handle),
                             nullptr);
  IO_STATUS_BLOCK status;
  *handle = nullptr;
  return NtCreateFile(handle, access, &attributes, &status, nullptr, 0, kShareAll, FILE_OPEN,
                      options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT,
                      nullptr, 0);
}

}  // namespace

bool OpenTreeChild(const TreeNode& parent, const WideString& name, TreeNode* node) {
  HANDLE handle = nullptr;
  NTSTATUS result = 0;
  for (ACCESS_MASK access : {kNodeAccess, kDeleteAccess}) {
    result = OpenChild(parent, name, access, 0, &handle);
    if (result != static_cast<NTSTATUS>(0xC0000022L)) break;  // STATUS_ACCESS_DENIED: try without listing
  }
  if (result < 0) return false;
  return Classify(handle, node);
}

bool DeleteTreeChildFile(const TreeNode& parent, const WideString& name) {
  // Two calls for a plain file, the open and the close, where opening, classifying and deleting
  // it on its handle take four.
  HANDLE handle = nullptr;
  if (OpenChild(parent, name, DELETE | SYNCHRONIZE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, &handle) < 0) {
    return false;
  }
  CloseHandle(handle);
  return true;
}

bool ListTreeDirectory(const TreeNode& directory, std::vector<WideString>* names) {
  names->clear();
  alignas(8) unsigned char buffer[16384];
  for (;;) {
    if (!GetFileInformationByHandleEx(static_cast<HANDLE>(directory.handle), FileFullDirectoryInfo, buffer,
                                      sizeof(buffer))) {
      return GetLastError() == ERROR_NO_MORE_FILES;
    }
    size_t offset = 0;
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer + offset);
      WideString name(reinterpret_cast<const char16_t*>(entry->FileName), entry->FileNameLength / sizeof(wchar_t));
      if (name != u"." && name != u"..") names->push_back(name);
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

bool DeleteTreeNode(const TreeNode*, const WideString&, TreeNode* node) {
  HANDLE handle = static_cast<HANDLE>(node->handle);
  if (node->attributes & FILE_ATTRIBUTE_READONLY) {
    // A read-only entry refuses deletion; as a recursive delete does, clear the attribute first.
    // Times left 0 stay as they are.
    FILE_BASIC_INFO cleared = {};
    cleared.FileAttributes = node->attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (cleared.FileAttributes == 0) cleared.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &cleared, sizeof(cleared));
  }
  FILE_DISPOSITION_INFO disposition = {TRUE};
  bool deleted = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) != 0;
  CloseHandle(handle);
  node->handle = nullptr;
  return deleted;
}

void CloseTreeNode(TreeNode* node) {
  if (node->handle != nullptr) CloseHandle(static_cast<HANDLE>(node->handle));
  node->handle = nullptr;
}

}  // namespace quillmar
