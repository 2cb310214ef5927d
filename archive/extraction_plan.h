// What the walk over the archive found, made ready to create: every entry in member order with
// its target already in the system's own form, so that creating the tree afterwards requests
// no memory on any thread. The walk's failures (a refused name, a damaged header) end the plan
// where they happen; what comes before them is still created, as a walk that creates as it goes
// would have done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform_types.h"

namespace quillmar {

enum class PlannedKind : std::uint8_t {
  kDirectory,  // a directory entry: made, and there afterwards
  kFile,       // a regular file or hard link: created (replaced) and filled with its data
  kNothing,    // another type: creates nothing, only raises the progress
};

struct PlannedEntry {
  PlannedKind kind;
  std::size_t path;          // its target's number in the plan's paths (directories and files)
  const std::uint8_t* data;  // a file's data inside the archive buffer (a hard link's: the named file's)
  std::uint32_t size;        // its length
  std::uint64_t next;        // offset of the header after it, for the progress
  std::int64_t after;        // the earlier file that must be closed before this entry is created, -1 for none
  std::int64_t afterThrough; // every entry up to this one must be done before this entry is created, -1 for none
  bool afterAll;             // every earlier file must be closed before this entry is created
};

struct ExtractionPlan {
  std::vector<PlannedEntry> entries;  // in member order; entries passed over (empty name, ".") are left out
  SystemPaths* paths = nullptr;       // the targets
  bool complete = false;              // the walk reached the archive's end; false: it failed after the last entry
};

// Walks buffer[0 .. length) (WalkTar) and plans each member under `runtimeDirectory`. Members
// that a system may take for one path are created in member order, so that every writer count
// gives the verdict and the content of writing them one by one:
// - two files of the same last component, letter case aside: the later one waits for the
//   earlier one to be closed, so the later member's content wins; a directory member of an
//   earlier file's name is made only once that file is closed;
// - a file and a later member that needs a directory at the file's path (letter case aside, as
//   FileNameKey folds it): the member waits for the file to be closed, so that it is the
//   member that fails;
// - a directory made for a file's path, then a file at that directory's path: the later file
//   waits until the files that may have made the directory are closed, so that it fails;
// - a member whose path holds a '~' (a short name may stand for any other name): it waits for
//   every earlier file, and every later file (and directory member) waits for it when it is
//   a file.
void PlanExtraction(const std::uint8_t* buffer, std::uint64_t length, const WideString& runtimeDirectory,
                    ExtractionPlan* plan);

// Releases the plan's paths.
void ReleaseExtractionPlan(ExtractionPlan* plan);

// Makes the planned directory; its parents only when the system says one is missing. True when
// it is there afterwards (made now, or there already). Requests no memory.
bool CreatePlannedDirectory(SystemPaths* paths, const PlannedEntry& entry);

// Creates the planned file and writes its data in requests of at most kWriteChunkSize; its
// parents are made only when the open fails because one is missing, and the open is then made
// once more. The file is closed on every path; a file whose write failed stays as far as it
// got. Requests no memory.
bool WritePlannedFile(SystemPaths* paths, const PlannedEntry& entry);

// The name key under which two files may be the same file: the last component of `name` (a
// trailing separator left out), ASCII
// letters folded to upper case and every other unit above 0x7F folded into one (a system that
// folds more letters is then still covered), as a 64-bit FNV-1a hash. Equal names give equal keys.
std::uint64_t FileNameKey(const WideString& name);

// The same fold over the whole relative path `name`, its empty and "." components left out, so
// that the spellings of one path give one key: `a\b`, `A\\B\` and `.\a\.\b` are one path.
std::uint64_t PathKey(const WideString& name);

}  // namespace quillmar
