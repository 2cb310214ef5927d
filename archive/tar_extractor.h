// Writes a ustar archive held in memory into the runtime directory.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// Walks the archive buffer[0 .. length) from its first header, creating its directories and
// regular files under `runtimeDirectory` and raising *progress toward 95 (never lowering it).
// A hard link ('1') is written as a copy of the earlier regular member it names, under its own
// name; other entry types create nothing. GNU long names ('L') and link names ('K') and pax
// path, linkpath and size records ('x') apply to the entry after them, under the same name
// rules as any name. True when the walk ended normally: fewer than 512 bytes left for a header,
// or an end marker. False at the first header whose checksum does not match or whose size field
// is not well-formed octal, at a malformed pax record, at a regular file with data whose name is
// empty or "." (its data would land nowhere), at a hard link that names no earlier regular
// member (WalkTar), at a regular file that cannot be opened or written, at a member name that
// would land outside `runtimeDirectory` or on a device, and at an entry whose data runs past
// the end of the buffer; no byte beyond `length` is read. What comes before a failing member is
// created, whatever fails.
//
// The walk first plans every member (the heap requests of the whole extraction are made there),
// then creates the plan: with `writers` 1 on the calling thread alone, with more on that many
// writer threads (file_writer_pool.h), the calling thread making the directories. A file's
// parent directories are made only when its creation fails because one is missing. The
// progress value counts an entry once it and every entry before it are done.
bool ExtractTar(const std::uint8_t* buffer, std::uint64_t length, const WideString& runtimeDirectory,
                std::atomic<std::int32_t>* progress, std::uint32_t writers = 1);

}  // namespace quillmar
