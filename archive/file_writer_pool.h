// Regular files created, written and closed on a small pool of writer threads, while the
// extracting thread goes on through the archive. Closing a file is where the system (and a
// scanner that inspects each new file when it is closed) spends much of a large tree's time;
// on several threads those waits overlap.
#pragma once

#include <atomic>
#include <cstdint>

#include "archive/extraction_plan.h"
#include "platform/thread_crew.h"

namespace quillmar {

constexpr std::uint32_t kMostWriters = kMostCrewThreads;

// How many writer threads a machine of `processors` processors gets: 1 (no pool: the
// extracting thread writes every file itself) for one processor, otherwise between 2 and
// kMostWriters, one per processor.
std::uint32_t WriterCountFor(std::uint32_t processors);

// Creates the plan's entries under `writers` threads (at least 2): the calling thread makes
// the directories in member order and hands each file, in member order, to the pool, which
// creates, writes and closes it; entries that may be one path wait for each other (extraction
// plan). The progress value is raised for each entry once it and every entry before it are
// done (ProgressAfterEntry over `length`), so it never passes a file that is still open. The
// first entry that fails ends the handing out: files not yet taken are not written, files
// being written are finished and closed. Returns when every writer has ended: true when every
// entry was created. Requests memory only to start the threads; a thread that cannot be
// started leaves the work to the others (and with none, to the calling thread).
bool CreateWithWriters(const ExtractionPlan& plan, std::uint32_t writers, std::uint64_t length,
                       std::atomic<std::int32_t>* progress);

}  // namespace quillmar
