#include "bootstrap/runtime_directory.h"

#include <vector>

#include "platform/tree_removal.h"
#include "platform/decimal_text.h"
#include "platform/file_system.h"
#include "platform/process_info.h"

namespace quillmar {
namespace {

WideString ProcessIdSuffix() { return u"_" + DecimalText(CurrentProcessId()); }

// "QuillmarInstaller_Runtime_" followed by the decimal digits of a process id, as a run names
// its tree when the base name is taken.
bool IsProcessIdTreeName(const WideString& name) {
  return IsNumberedName(name, WideString(kRuntimeDirectoryName) + u"_", WideString());
}

// Takes `directory` under its lock: removes what an earlier run left there and creates it
// afresh. True only when this call made the directory: a run never unpacks into a directory (or
// a link) that it did not create, which someone else may have planted there.
bool TakeDirectory(const WideString& directory, bool elevated, HeldRuntimeDirectory* runtime) {
  DirectoryLock lock = TryLockDirectory(directory);
  if (!lock) return false;
  RemoveTree(directory);
  DirectoryPin pin;
  bool made = elevated ? static_cast<bool>(pin = MakeProtectedDirectory(directory)) : MakeDirectory(directory);
  if (!made) {
    ReleaseDirectoryLock(lock);
    return false;
  }
  runtime->path = directory;
  runtime->lock = lock;
  runtime->pin = pin;
  return true;
}

// Trees under process-id names whose bootstrap and installer have both ended are nobody's: their
// lock is free. A tree whose lock is held (its installer still runs, even if its bootstrap died)
// is left alone. One pass each, no waiting: a tree that cannot go now goes with a later run.
void RemoveStaleTrees(const WideString& tempDirectory, const WideString& own) {
  std::vector<WideString> names;
  ListDirectory(tempDirectory.substr(0, tempDirectory.size() - 1), [&names](const DirectoryEntry& entry) {
    if (IsProcessIdTreeName(entry.name)) names.push_back(entry.name);
  });
  for (const WideString& name : names) {
    WideString path = tempDirectory + name;
    if (path == own) continue;
    DirectoryLock lock = TryLockDirectory(path);
    if (!lock) continue;
    TryRemoveTree(path);
    ReleaseDirectoryLock(lock);
  }
}

}  // namespace

bool AcquireRuntimeDirectory(const WideString& tempDirectory, HeldRuntimeDirectory* runtime) {
  runtime->path.clear();
  runtime->lock = DirectoryLock();
  runtime->pin = DirectoryPin();
  bool elevated = ProcessIsElevated();
  WideString base = tempDirectory + kRuntimeDirectoryName;
  // The process-id name can be held too: by the installer of an earlier bootstrap that had this
  // id and died. Its tree stays, and this run has nowhere to unpack.
  if (!TakeDirectory(base, elevated, runtime) && !TakeDirectory(base + ProcessIdSuffix(), elevated, runtime)) {
    return false;
  }
  RemoveStaleTrees(tempDirectory, runtime->path);
  return true;
}

void ReleaseRuntimeDirectory(HeldRuntimeDirectory* runtime) {
  if (!runtime->lock) return;
  // The removal opens the directory for deletion, which the pin refuses to everyone, this
  // process included; the lock still keeps every other run out.
  ReleaseDirectoryPin(runtime->pin);
  runtime->pin = DirectoryPin();
  RemoveTree(runtime->path);
  ReleaseDirectoryLock(runtime->lock);
  runtime->lock = DirectoryLock();
}

void LeaveRuntimeDirectory(HeldRuntimeDirectory* runtime) {
  if (!runtime->lock) return;
  ReleaseDirectoryLock(runtime->lock);
  runtime->lock = DirectoryLock();
}

}  // namespace quillmar
