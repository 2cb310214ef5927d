/*
 * Reads a directory tree through Win32 handles. ListTreeDirectory records a kind, size and
 * identity for the entries of one directory, and FollowTreeLink resolves an entry that is a link
 * to its final target. OpenTreeFile takes the identity and size noted at listing time and refuses
 * the file if either no longer matches, so the bytes ReadTreeFile returns come from the file that
 * was listed. A handle opened there stays in the TreeFile until CloseTreeFile.
 */
#include <windows.h>

#include "tools/host/long_path_win.h"
#include "tools/host/tree_file.h"

namespace quillmar {
namespace {

std::string SystemErrorText(DWORD code) { return "system error " + std::to_string(code); }

// The volume serial number and the 64-bit file index together tell two files apart, whatever names
// lead to them. The index arrives in halves: high 1 and low 5 give 0x100000005.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow, true};
}

// Opens `path` itself (a link as the link with FILE_FLAG_OPEN_REPARSE_POINT; a directory too,
// with FILE_FLAG_BACKUP_SEMANTICS).
HANDLE OpenName(const std::filesystem::path& path, DWORD access, bool followLinks) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  // All three share modes are granted, so looking at an entry does not fail merely because another
  // process has it open and shares it in turn.
  return CreateFileW(LongPathForm(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, flags, nullptr);
}

}  // namespace

FileIdentity QueryFileIdentity(const std::filesystem::path& path, bool followLinks) {
  // Access 0 is enough to query metadata, so a file whose contents may not be read still gets an
  // identity.
  const HANDLE handle = OpenName(path, 0, followLinks);
  if (handle == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION information;
  const bool ok = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  return ok ? IdentityOf(information) : FileIdentity{};
}

// Entries come in the order the file system returns them, unsorted. After a failure midway,
// `children` still holds those found so far, so the result must be checked before the list is
// used.
bool ListTreeDirectory(const std::filesystem::path& directory, std::vector<TreeChild>* children, std::string* error) {
  children->clear();
  const std::wstring pattern = LongPathForm(directory) + L"\\*";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    *error = SystemErrorText(GetLastError());
    return false;
  }
  do {
    const std::wstring name = found.cFileName;
    // In a do-while loop, continue jumps to the FindNextFileW condition, so the search still
    // advances.
    if (name == L"." || name == L"..") continue;
    TreeChild child{directory / name, name, TreeNodeKind::kRegular, 0, {}};
    // This test comes before the directory test because a directory link or junction carries both
    // attributes, and as a kDirectory it would be taken for a real subdirectory. Links and
    // directories keep size 0.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      child.kind = TreeNodeKind::kLink;
    } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      child.kind = TreeNodeKind::kDirectory;
    } else {
      child.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    }
    // The identity is that of the link itself, not its target. If the entry cannot be opened it is
    // still listed, with a default identity.
    child.identity = QueryFileIdentity(child.path, false);
    children->push_back(std::move(child));
  } while (FindNextFileW(search, &found) != 0);
  // Taken before FindClose, which may overwrite it. Reaching the end of the directory also makes
  // FindNextFileW fail, and only this code tells that from a real error.
  const DWORD reason = GetLastError();
  FindClose(search);
  if (reason != ERROR_NO_MORE_FILES) {
    *error = SystemErrorText(reason);
    return false;
  }
  return true;
}

// `target` is written only for kFound and `error` only for kUnknown; the other results are
// answers, not failures.
LinkEnd FollowTreeLink(const std::filesystem::path& path, TreeChild* target, std::string* error) {
  // The link itself first: only a symbolic link is followed.
  const HANDLE link = OpenName(path, FILE_READ_ATTRIBUTES, false);
  if (link == INVALID_HANDLE_VALUE) {
    *error = SystemErrorText(GetLastError());
    return LinkEnd::kUnknown;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  const bool tagged = GetFileInformationByHandleEx(link, FileAttributeTagInfo, &tag, sizeof(tag)) != 0;
  // Saved before CloseHandle can change it.
  const DWORD tagError = GetLastError();
  CloseHandle(link);
  if (!tagged) {
    *error = SystemErrorText(tagError);
    return LinkEnd::kUnknown;
  }
  // A junction is a reparse point too, but has another tag, so it ends here as kNotSymbolic.
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || tag.ReparseTag != IO_REPARSE_TAG_SYMLINK) {
    return LinkEnd::kNotSymbolic;
  }
  // This open lets Windows walk the whole chain of links, so its error code tells a missing target
  // from a chain that never ends.
  const HANDLE handle = OpenName(path, FILE_READ_ATTRIBUTES, true);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return LinkEnd::kNothing;
    if (code == ERROR_CANT_RESOLVE_FILENAME) return LinkEnd::kLoop;
    *error = SystemErrorText(code);
    return LinkEnd::kUnknown;
  }
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
  // When the buffer is too small the call returns the size needed with the terminating null; on
  // success it returns the length without it. A path of 300 characters gives 301 first, then 300
  // after the resize, which passes the `length < final.size()` check below.
  if (length >= final.size()) {
    final.resize(length);
    length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
  }
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = length != 0 && length < final.size() && GetFileInformationByHandle(handle, &information) != 0;
  const DWORD code = GetLastError();
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  if (!known) {
    *error = SystemErrorText(code);
    return LinkEnd::kUnknown;
  }
  // Drops the null and unused tail, which would otherwise become part of the target's path.
  final.resize(length);
  *target = TreeChild{final, {}, TreeNodeKind::kRegular, 0, IdentityOf(information)};
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // Decided before the handle type is looked at, so `size` is filled in only for regular files
    // on disk.
    target->kind = TreeNodeKind::kDirectory;
  } else if (type != FILE_TYPE_DISK) {
    target->kind = TreeNodeKind::kSpecial;
  } else {
    target->size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  }
  return LinkEnd::kFound;
}

bool OpenTreeFile(const std::filesystem::path& path, const FileIdentity& listed, std::uint64_t listedSize, TreeFile* file,
                  std::string* error) {
  // Writing is not shared: the open fails while another process holds the file open for writing,
  // and no one can open it for writing until CloseTreeFile. The size checked below therefore holds
  // while the file is read. A link is opened as itself so that it can be detected.
  const HANDLE handle = CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = "cannot be opened for reading: " + SystemErrorText(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  std::string why;
  if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &information) == 0) {
    why = "is no longer a regular file; it is not read";
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    why = "has become a link (reparse point) since it was listed; it is not followed";
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = "is no longer a regular file (a directory took its place); it is not read";
  } else if (IdentityOf(information) != listed) {
    // Same path but another file, for example after a save that writes a new file and renames it
    // over the old one.
    why = "was replaced by another file since it was listed";
  } else {
    const std::uint64_t size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size != listedSize) {
      why = "changed size since it was listed (listed with " + std::to_string(listedSize) + " bytes, now " +
            std::to_string(size) + ")";
    }
  }
  if (!why.empty()) {
    CloseHandle(handle);
    *error = why;
    return false;
  }
  // Ownership of the handle passes to `file` here; on the failure paths `file` is left untouched.
  file->handle = reinterpret_cast<std::intptr_t>(handle);
  file->size = listedSize;
  return true;
}

// Returns the bytes read, 0 at or past the end, or -1 with `error` set. The count may be less than
// `size`, so a caller that needs more must ask again at a later offset.
std::int64_t ReadTreeFile(const TreeFile& file, std::uint64_t offset, std::uint8_t* out, std::size_t size, std::string* error) {
  // The handle is synchronous, so this structure only carries the position: offset 0x100000010
  // becomes Offset 0x10 and OffsetHigh 1.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  // ReadFile counts in a DWORD, so one call is capped at 1 GiB rather than letting a larger size
  // be cut off by the cast.
  const DWORD request = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
  if (ReadFile(reinterpret_cast<HANDLE>(file.handle), out, request, &got, &at) == 0) {
    const DWORD code = GetLastError();
    // With an explicit offset, reading at the end of the file is reported as this error, not as
    // success with 0 bytes.
    if (code == ERROR_HANDLE_EOF) return 0;
    *error = "cannot be read: " + SystemErrorText(code);
    return -1;
  }
  return got;
}

void CloseTreeFile(TreeFile* file) {
  // The value -1 is INVALID_HANDLE_VALUE and marks a closed file, so a second call does nothing.
  if (file->handle != -1) CloseHandle(reinterpret_cast<HANDLE>(file->handle));
  file->handle = -1;
}

}  // namespace quillmar
