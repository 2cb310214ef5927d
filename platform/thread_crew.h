// A few helper threads started together for one step of the work and joined together: the
// file writers of an extraction, the chunk decoders of a package.
#pragma once

#include <cstdint>

#include "platform/worker_thread.h"

namespace quillmar {

constexpr std::uint32_t kMostCrewThreads = 8;  // more only add to the contention in the system

struct ThreadCrew {
  ThreadHandle threads[kMostCrewThreads];
  std::uint32_t started = 0;
};

// Starts up to `wanted` threads (at most kMostCrewThreads), each running entry(argument), and
// says how many started; one that cannot be started is left out. The starts request memory:
// while they run, the calling thread's dead end is one that calls stop(argument), which makes
// the threads started so far end soon without requesting memory, joins them, calls
// release(argument) when it is not null, and then hands on to the dead end the thread had
// before. So no started thread is left working on storage that is gone.
std::uint32_t StartCrew(ThreadCrew* crew, std::uint32_t wanted, void (*entry)(void* argument),
                        void (*stop)(void* argument), void (*release)(void* argument), void* argument);

// Waits for every started thread to end. Requests no memory.
void JoinCrew(ThreadCrew* crew);

}  // namespace quillmar
