// The run's runtime directory, from choosing it to removing it: which name it takes, the lock
// that keeps every other run out of it, its creation, and its removal at the end.
#pragma once

#include "platform/directory_lock.h"
#include "platform/file_system.h"
#include "platform/platform_types.h"

namespace quillmar {

constexpr char16_t kRuntimeDirectoryName[] = u"QuillmarInstaller_Runtime";

struct HeldRuntimeDirectory {
  WideString path;     // RuntimeDirectory: where the run unpacks; empty when none was made
  DirectoryLock lock;  // held from choosing to removal; the installer holds it too while it runs
  DirectoryPin pin;    // elevated runs: the protected directory held open until its removal
};

// Chooses and creates the runtime directory under `tempDirectory` (which ends with '\'): the base
// name when no other run holds it and it can be made afresh, else the base name followed by "_"
// and the process id. A stale tree under the chosen name is removed first; a directory or link
// that appears there meanwhile is never used, as the run only unpacks into a directory that it
// made itself. An elevated run makes the directory with the protected DACL and holds it open, so
// that no unelevated process can move it away and put a link in its place. Then every stale
// "QuillmarInstaller_Runtime_<pid>" tree that no running process holds is removed. False, with
// nothing held, when neither name can be had.
bool AcquireRuntimeDirectory(const WideString& tempDirectory, HeldRuntimeDirectory* runtime);

// Removes the tree and gives the lock up; nothing for a directory that was not acquired.
void ReleaseRuntimeDirectory(HeldRuntimeDirectory* runtime);

// Gives the lock up and leaves the tree as it is, for an installer that may still be running in
// it (it holds the lock itself, so no later run touches the tree); nothing for a directory that
// was not acquired.
void LeaveRuntimeDirectory(HeldRuntimeDirectory* runtime);

}  // namespace quillmar
