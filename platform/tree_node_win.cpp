#include "platform/tree_node.h"

#include <windows.h>
#include <winternl.h>

#include <cstring>

#include "platform/system_path_win.h"

// Reads a directory's entries through its handle; ntdll has it, the SDK's headers do not declare it.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apcRoutine, PVOID apcContext,
                                               PIO_STATUS_BLOCK ioStatus, PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS informationClass, BOOLEAN returnSingleEntry,
                                               PUNICODE_STRING fileName, BOOLEAN restartScan);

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

// NtCreateFile of the one component of `count` UTF-16 units at `units` inside the open directory
// `parent`, so no path above it is walked again.
NTSTATUS OpenChild(const TreeNode& parent, const wchar_t* units, size_t count, ACCESS_MASK access, ULONG options,
                   HANDLE* handle) {
  constexpr NTSTATUS kNameInvalid = static_cast<NTSTATUS>(0xC0000033L);  // STATUS_OBJECT_NAME_INVALID
  if (count == 0 || count * sizeof(wchar_t) > 0xFFFF) return kNameInvalid;
  UNICODE_STRING objectName;
  objectName.Buffer = const_cast<PWSTR>(units);
  objectName.Length = static_cast<USHORT>(count * sizeof(wchar_t));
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

// Opens and classifies the entry of `count` UTF-16 units at `units` inside `parent`.
bool OpenChildUnits(const TreeNode& parent, const wchar_t* units, size_t count, TreeNode* node) {
  HANDLE handle = nullptr;
  NTSTATUS result = 0;
  for (ACCESS_MASK access : {kNodeAccess, kDeleteAccess}) {
    result = OpenChild(parent, units, count, access, 0, &handle);
    if (result != static_cast<NTSTATUS>(0xC0000022L)) break;  // STATUS_ACCESS_DENIED: try without listing
  }
  if (result < 0) return false;
  return Classify(handle, node);
}

constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006L);  // STATUS_NO_MORE_FILES

// One record of a directory query as the entry it names, in *read: kEntry with `name` filled,
// or kFailed for a name longer than a TreeEntryName holds. False for "." and "..", which are
// left out.
bool TakeEntryName(const FILE_NAMES_INFORMATION& entry, TreeEntryName* name, TreeRead* read) {
  const std::uint32_t size = entry.FileNameLength;
  const wchar_t* units = entry.FileName;
  bool dot = size == 2 && units[0] == L'.';
  bool dotDot = size == 4 && units[0] == L'.' && units[1] == L'.';
  if (dot || dotDot) return false;
  if (size > kTreeEntryNameCapacity) {
    *read = TreeRead::kFailed;
    return true;
  }
  name->size = size;
  std::memcpy(name->bytes, units, size);
  *read = TreeRead::kEntry;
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

bool OpenTreeChild(const TreeNode& parent, const WideString& name, TreeNode* node) {
  return OpenChildUnits(parent, reinterpret_cast<const wchar_t*>(name.c_str()), name.size(), node);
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

TreeRootOpen OpenTreeRoot(const WideString& path, TreeNode* node) {
  wchar_t name[32768 + 8];  // the longest path the system takes
  if (!ToSystemPathInto(path, name, sizeof(name) / sizeof(name[0]))) return TreeRootOpen::kFailed;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (ACCESS_MASK access : {kNodeAccess, kDeleteAccess}) {
    handle = CreateFileW(name, access, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    // Whether anything is there at all decides between nothing and something left.
    return GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES ? TreeRootOpen::kAbsent : TreeRootOpen::kFailed;
  }
  return Classify(handle, node) ? TreeRootOpen::kOpened : TreeRootOpen::kFailed;
}

bool DeleteTreeRoot(const WideString& path, TreeNode* node) {
  return DeleteTreeNode(nullptr, path, node);  // by the entry's own handle: the path is not used
}

TreeRead ReadNextTreeEntry(const TreeNode& directory, TreeEntryName* name) {
  alignas(8) unsigned char record[sizeof(FILE_NAMES_INFORMATION) + kTreeEntryNameCapacity];
  for (;;) {
    IO_STATUS_BLOCK status;
    NTSTATUS result = NtQueryDirectoryFile(static_cast<HANDLE>(directory.handle), nullptr, nullptr, nullptr, &status,
                                           record, sizeof(record), FileNamesInformation, TRUE, nullptr, FALSE);
    if (result == kNoMoreFiles) return TreeRead::kEnd;
    if (result < 0) return TreeRead::kFailed;
    TreeRead read;
    if (TakeEntryName(*reinterpret_cast<const FILE_NAMES_INFORMATION*>(record), name, &read)) return read;
  }
}

bool OpenTreeEntry(const TreeNode& parent, const TreeEntryName& name, TreeNode* node) {
  return OpenChildUnits(parent, reinterpret_cast<const wchar_t*>(name.bytes), name.size / sizeof(wchar_t), node);
}

bool DeleteTreeEntry(const TreeNode& parent, const TreeEntryName&, TreeNode* node) {
  return DeleteTreeNode(&parent, WideString(), node);  // by the entry's own handle
}

bool DeleteTreeEntryFile(const TreeNode& parent, const TreeEntryName& name) {
  // Two calls for a plain file, the open and the close, where opening, classifying and deleting
  // it on its handle take four.
  HANDLE handle = nullptr;
  if (OpenChild(parent, reinterpret_cast<const wchar_t*>(name.bytes), name.size / sizeof(wchar_t), DELETE | SYNCHRONIZE,
                FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, &handle) < 0) {
    return false;
  }
  CloseHandle(handle);
  return true;
}

TreeRead ReadNextTreeEntryAhead(const TreeNode& directory, TreeReadAhead* ahead, TreeEntryName* name) {
  for (;;) {
    if (ahead->offset >= ahead->size) {
      IO_STATUS_BLOCK status;
      NTSTATUS result = NtQueryDirectoryFile(static_cast<HANDLE>(directory.handle), nullptr, nullptr, nullptr, &status,
                                             ahead->bytes, sizeof(ahead->bytes), FileNamesInformation, FALSE, nullptr,
                                             FALSE);
      ahead->size = 0;
      ahead->offset = 0;
      if (result == kNoMoreFiles || (result >= 0 && status.Information == 0)) return TreeRead::kEnd;
      if (result < 0) return TreeRead::kFailed;
      ahead->size = static_cast<std::uint32_t>(status.Information);
    }
    const auto* entry = reinterpret_cast<const FILE_NAMES_INFORMATION*>(ahead->bytes + ahead->offset);
    ahead->offset = entry->NextEntryOffset == 0 ? ahead->size : ahead->offset + entry->NextEntryOffset;
    TreeRead read;
    if (TakeEntryName(*entry, name, &read)) return read;
  }
}

}  // namespace quillmar
