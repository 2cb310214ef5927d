// Directories and files, addressed by UTF-16 paths built with '\' separators.
// Windows hands them to the system as they are (long absolute paths in the "\\?\" form);
// POSIX converts them to UTF-8 and maps '\' to '/' at this edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/platform_types.h"

namespace quillmar {

// CreateDirectoryW(path, no security attributes); POSIX mkdir 0777. True when it was created.
bool MakeDirectory(const WideString& path);

using DirectoryPin = Handle<struct DirectoryPinKind>;  // a directory held open so that it cannot be renamed or replaced; empty: none

// Creates the directory so that only administrators and the system can enter it, and keeps it
// open, so that nobody can move it away and put something else (a link, say) in its place while
// the run uses it: Windows NtCreateFile(FILE_CREATE, FILE_DIRECTORY_FILE) relative to the open
// parent, with the protected DACL "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)" (no inherited entries;
// everything made inside inherits the two), shared for reading and writing but not for deletion,
// which a rename needs. Creation and opening are one step, so the handle is the directory that
// was made. POSIX: mkdir 0700 and an open descriptor. Empty when it was not created.
DirectoryPin MakeProtectedDirectory(const WideString& path);

// Lets the directory go (closes the handle); nothing for an empty pin.
void ReleaseDirectoryPin(DirectoryPin pin);

// One entry of a directory listing.
struct DirectoryEntry {
  WideString name;     // the entry's own name (cFileName)
  bool isDirectory;    // FILE_ATTRIBUTE_DIRECTORY; POSIX: a directory, or a link to one
  bool isReparsePoint; // FILE_ATTRIBUTE_REPARSE_POINT; POSIX: a symbolic link
};

// Lists `directory` + "\*" with FindFirstFileW / FindNextFileW / FindClose, calling `visit` for
// each entry in the order the system yields them ("." and ".." included). Returns false when the
// listing cannot start (missing, not a directory, unreadable).
bool ListDirectory(const WideString& directory, const std::function<void(const DirectoryEntry&)>& visit);

using FileHandle = Handle<struct FileKind>;  // an open file; empty stands for "could not be opened"

// Paths in the form the system takes them (Windows: ToSystemPath, a long path in the "\\?\"
// form; POSIX: UTF-8 with '/'), made ahead of their use. Adding a path requests memory; every
// operation on a path that was added requests none, so threads that must not ask the heap can
// create files and directories with them. Parents are made in place in the path's own text,
// which only the one thread that works on that path may touch meanwhile; no path is added while
// any is in use.
struct SystemPaths;

// An empty list; requests memory.
SystemPaths* CreateSystemPaths();

// Releases the list; nothing for null.
void DestroySystemPaths(SystemPaths* paths);

// Adds `path` and returns the number by which the operations below take it. Requests memory.
std::size_t AddSystemPath(SystemPaths* paths, const WideString& path);

// CreateFileW(path, GENERIC_WRITE, share 0, no security, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, no
// template): an existing file is replaced. POSIX: open(O_WRONLY | O_CREAT | O_EXCL, 0777), and
// for a name that exists, open(O_WRONLY | O_TRUNC) unless the file is read-only, which
// CREATE_ALWAYS refuses to replace. Empty on failure, with `*parentMissing` telling whether it
// failed because a directory on the way is missing (ERROR_PATH_NOT_FOUND; POSIX ENOENT).
FileHandle OpenListedFileForWrite(SystemPaths* paths, std::size_t index, bool* parentMissing);

// MakeDirectory on the listed path, with `*parentMissing` as for OpenListedFileForWrite.
bool MakeListedDirectory(SystemPaths* paths, std::size_t index, bool* parentMissing);

// IsDirectory on the listed path.
bool IsListedDirectory(SystemPaths* paths, std::size_t index);

// Makes, shortest first, every directory on the way to the last component of the listed path:
// one attempt per prefix that ForEachDirectoryPrefix (directory_prefixes.h) names on the
// system's own form of it (a "\\?\" prefix counts as present). Failures are ignored.
void MakeListedParents(SystemPaths* paths, std::size_t index);

// WriteFile(handle, data, count, &written, no overlapped). Returns false on failure; on success
// `*written` holds the number of bytes written, which may be fewer than asked.
bool WriteToFile(FileHandle file, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written);

// CloseHandle; POSIX close.
void CloseFile(FileHandle file);

}  // namespace quillmar
