#include "archive/file_writer_pool.h"

#include <vector>

#include "archive/tar_progress.h"
#include "platform/thread_crew.h"
#include "platform/thread_signal.h"

namespace quillmar {
namespace {

enum class EntryState : std::uint8_t { kWaiting, kDone, kFailed };

// What the extracting thread and the writers share; every field after `signal` changes only
// with the signal locked. Each released file wakes one writer; each finished one wakes the
// extracting thread, the only one that waits for work done.
struct WriterPool {
  const ExtractionPlan* plan;
  ThreadSignal* signal;                // the lock, and the wake-up for every change below
  std::vector<EntryState> states;      // per planned entry
  std::size_t released = 0;            // entries before this one may be worked on
  std::size_t taken = 0;               // the next entry a writer looks at
  std::size_t filesOpen = 0;           // files released and not yet done
  bool failed = false;                 // an entry failed: no further file is written
  bool closing = false;                // the writers end once nothing is left to take
  ThreadCrew writers;                  // the writers started
};

// A writer: takes the released files in member order, one at a time, and writes each with the
// lock let go. Requests no memory.
void WriterThread(void* raw) {
  WriterPool& pool = *static_cast<WriterPool*>(raw);
  const std::vector<PlannedEntry>& entries = pool.plan->entries;
  LockSignal(pool.signal);
  for (;;) {
    while (pool.taken < pool.released && entries[pool.taken].kind != PlannedKind::kFile) ++pool.taken;
    if (pool.taken < pool.released) {
      const std::size_t index = pool.taken++;
      bool written = false;
      if (!pool.failed) {
        UnlockSignal(pool.signal);
        written = WritePlannedFile(pool.plan->paths, entries[index]);
        LockSignal(pool.signal);
      }
      pool.states[index] = written ? EntryState::kDone : EntryState::kFailed;
      if (!written) pool.failed = true;
      --pool.filesOpen;
      WakeOne(pool.signal, SignalCondition::kDone);  // only the extracting thread waits for this
      continue;
    }
    if (pool.closing) break;
    WaitSignal(pool.signal, SignalCondition::kWork);
  }
  UnlockSignal(pool.signal);
}

// Raises the progress over the entries done in member order since `*reported`; stops at a
// failed one for good. With the signal locked.
void ReportDone(WriterPool& pool, std::size_t* reported, std::uint64_t length, std::atomic<std::int32_t>* progress) {
  while (*reported < pool.released && pool.states[*reported] == EntryState::kDone) {
    RaiseProgress(progress, ProgressAfterEntry(pool.plan->entries[*reported].next, length));
    ++*reported;
  }
}

// Waits until the entries that `entry` must follow (extraction plan) are done, or an entry
// failed, raising the progress meanwhile. With the signal locked.
void AwaitEarlierEntries(WriterPool& pool, const PlannedEntry& entry, std::size_t* reported, std::uint64_t length,
                         std::atomic<std::int32_t>* progress) {
  for (;;) {
    ReportDone(pool, reported, length, progress);
    const bool waiting = (entry.after >= 0 && pool.states[entry.after] == EntryState::kWaiting) ||
                         (entry.afterThrough >= 0 && *reported <= static_cast<std::size_t>(entry.afterThrough)) ||
                         (entry.afterAll && pool.filesOpen > 0);
    if (pool.failed || !waiting) return;
    WaitSignal(pool.signal, SignalCondition::kDone);
  }
}

// Lets the writers end once nothing is left to take. Requests no memory.
void CloseWriters(void* raw) {
  WriterPool& pool = *static_cast<WriterPool*>(raw);
  LockSignal(pool.signal);
  pool.closing = true;
  WakeAll(pool.signal, SignalCondition::kWork);
  UnlockSignal(pool.signal);
}

void DestroyPoolSignal(void* raw) { DestroyThreadSignal(static_cast<WriterPool*>(raw)->signal); }

}  // namespace

std::uint32_t WriterCountFor(std::uint32_t processors) {
  if (processors <= 1) return 1;
  return processors < kMostWriters ? processors : kMostWriters;
}

bool CreateWithWriters(const ExtractionPlan& plan, std::uint32_t writers, std::uint64_t length,
                       std::atomic<std::int32_t>* progress) {
  const std::vector<PlannedEntry>& entries = plan.entries;
  WriterPool pool;
  pool.plan = &plan;
  pool.signal = CreateThreadSignal();
  pool.states.assign(entries.size(), EntryState::kWaiting);
  // A heap failure while the writers start stops the ones started and releases the signal.
  StartCrew(&pool.writers, writers < kMostWriters ? writers : kMostWriters, WriterThread, CloseWriters,
            DestroyPoolSignal, &pool);

  // From here on no thread requests memory.
  std::size_t reported = 0;
  bool created = true;
  LockSignal(pool.signal);
  for (std::size_t i = 0; i < entries.size() && created; ++i) {
    const PlannedEntry& entry = entries[i];
    if (entry.kind == PlannedKind::kFile) {
      // A file that may be an earlier one, or stand where an earlier file needs a directory,
      // waits until that one is closed.
      AwaitEarlierEntries(pool, entry, &reported, length, progress);
      if (pool.failed) break;
      if (pool.writers.started == 0) {
        // No writer could be started: this thread writes the file itself.
        UnlockSignal(pool.signal);
        created = WritePlannedFile(plan.paths, entry);
        LockSignal(pool.signal);
        pool.states[i] = created ? EntryState::kDone : EntryState::kFailed;
      } else {
        ++pool.filesOpen;
        WakeOne(pool.signal, SignalCondition::kWork);  // one writer takes it
      }
    } else {
      AwaitEarlierEntries(pool, entry, &reported, length, progress);
      if (pool.failed) break;
      if (entry.kind == PlannedKind::kDirectory) {
        UnlockSignal(pool.signal);
        created = CreatePlannedDirectory(plan.paths, entry);
        LockSignal(pool.signal);
      }
      pool.states[i] = created ? EntryState::kDone : EntryState::kFailed;
    }
    pool.released = i + 1;
    if (!created) pool.failed = true;
    ReportDone(pool, &reported, length, progress);
  }
  // Every file handed out is closed before the pool ends; after a failure the writers pass the
  // rest over.
  while (pool.filesOpen > 0) {
    ReportDone(pool, &reported, length, progress);
    WaitSignal(pool.signal, SignalCondition::kDone);
  }
  ReportDone(pool, &reported, length, progress);
  const bool complete = !pool.failed && reported == entries.size();
  UnlockSignal(pool.signal);
  CloseWriters(&pool);
  JoinCrew(&pool.writers);
  DestroyThreadSignal(pool.signal);
  return complete;
}

}  // namespace quillmar
