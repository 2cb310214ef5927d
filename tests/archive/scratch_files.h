// File-system helpers for the tests that work on real directories: each test gets a fresh
// directory under the temporary directory, and can look at what ended up where.
#pragma once

#include <string>
#include <vector>

#include "platform/platform_types.h"

namespace quillmar::test {

enum class PathKind { kMissing, kFile, kDirectory, kLink };

// A new, empty directory under the temporary directory (no trailing separator).
WideString MakeScratchDirectory();

// What `path` names; kLink for a symbolic link or junction, whatever it leads to.
PathKind KindOf(const WideString& path);

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const WideString& path, std::string* bytes);

// Creates or replaces a file with `bytes`.
bool WriteWholeFile(const WideString& path, const std::string& bytes);

// Sets or clears the read-only attribute (POSIX: the write permission bits).
void SetReadOnly(const WideString& path, bool readOnly);

// Whether opening a read-only file for replacement is refused here, as Windows refuses it
// (POSIX: the layer refuses it even to root; Wine run by root lets it through). Probes with a
// file of its own in `directory`.
bool ReadOnlyFilesAreProtected(const WideString& directory);

// Makes `link` a directory link to `target` (POSIX: a symbolic link; Windows: a directory
// symbolic link, where the system allows one). False when none could be made.
bool MakeDirectoryLink(const WideString& link, const WideString& target);

// Every path under `directory`, relative to it with '\' separators, sorted; links not followed.
std::vector<WideString> ListTree(const WideString& directory);

// DeleteFileW; POSIX unlink of anything that is not a directory. Like Windows, POSIX refuses a
// read-only file (no owner write bit) even when permissions would allow it, as they do for root;
// a symbolic link is removed as itself.
bool DeleteFileAt(const WideString& path);

// RemoveDirectoryW; POSIX rmdir, or unlink when the path is a symbolic link to a directory (the
// link goes, its target stays, as with a junction).
bool RemoveDirectoryAt(const WideString& path);

// Removes `directory` and everything under it, clearing read-only attributes on the way, so
// that a test leaves nothing behind whatever RemoveTree did.
void CleanUpTree(const WideString& directory);

// For messages: UTF-16 to UTF-8.
std::string Narrow(const WideString& text);

}  // namespace quillmar::test
